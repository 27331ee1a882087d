/*
 * Simulates one modem's channel figures. Each report moves every figure half way to a target and
 * adds random jitter; the bitrate means are exponential averages. Without a link every target is
 * 0, so the figures decay towards 0.
 */
#include "ChannelReport.h"

#include <QRandomGenerator>
#include <QString>

#include <cmath>

namespace {
constexpr double SourceLevel = 120.0; // arbitrary units, before spreading loss
constexpr double MeanWeight = 0.9;
} // namespace

ChannelReport::ChannelReport(int bitrate, QRandomGenerator& random)
    : bitrate(bitrate)
    , random(random)
    , rms(0)
    , level(0)
    , l2r(bitrate)
    , r2l(bitrate)
    , l2rMean(bitrate)
    , r2lMean(bitrate)
{
}

QByteArray ChannelReport::report(int remoteAddress, double distance, bool linked)
{
    // Floored at distance 1 so the log never goes negative; a distance of 100 gives 40, and the
    // RMS target becomes 80.
    const double spreading = 20.0 * std::log10(qMax(1.0, distance));
    const int rmsNow = wander(rms, linked ? SourceLevel - spreading : 0.0, 2.0);
    const int levelNow = wander(level, linked ? qBound(0.0, 255.0 - distance / 4.0, 255.0) : 0.0, 4.0);
    const int l2rNow = wander(l2r, linked ? bitrate * 0.9 : 0.0, bitrate * 0.05);
    const int r2lNow = wander(r2l, linked ? bitrate * 0.85 : 0.0, bitrate * 0.05);
    // Each new value weighs 0.1, so a mean follows a drop only over many reports.
    l2rMean = MeanWeight * l2rMean + (1 - MeanWeight) * l2rNow;
    r2lMean = MeanWeight * r2lMean + (1 - MeanWeight) * r2lNow;
    return QString("CH%1 RMS=%2 LEVEL=%3 L2RBITRATE=%4,%5,%6 R2LBITRATE=%7,%8,%6")
        .arg(remoteAddress)
        .arg(rmsNow)
        .arg(levelNow)
        .arg(l2rNow)
        .arg(qRound(l2rMean))
        .arg(bitrate)
        .arg(r2lNow)
        .arg(qRound(r2lMean))
        .toLatin1();
}

// Moves `value` half way to `target` plus a random step, never below 0.
int ChannelReport::wander(double& value, double target, double step)
{
    // Value 0, target 80, step 2: becomes 40 plus a jitter within ±2.
    value += (target - value) / 2 + (random.generateDouble() * 2 - 1) * step;
    value = qMax(0.0, value);
    return qRound(value);
}
