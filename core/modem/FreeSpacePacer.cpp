#include "FreeSpacePacer.h"

#include <QtMath>

#include <algorithm>
#include <limits>

namespace {
// Each answer with little room doubles the wait, up to this many times.
constexpr int MaxDoublings = 10;
// Beyond two answer times, what the host needs to turn an answer into a
// write that reaches the modem.
constexpr double SlackMs = 2.0;
// How much air time the modem should still hold when asked: enough to ride
// out a busy host, capped so that a slow link is not asked more than the
// poll asks.
constexpr double ReserveMs = 50.0;
// A buffer that drains faster than this may go out as one packet, and so is
// filled in halves when found empty.
constexpr double HalvingBelowMs = 200.0;
// The drain is measured over at least this long: a modem frees its buffer a
// packet at a time, and a short span would see whole packets or none.
constexpr double DrainWindowMs = 1000;
// The measured drain replaces the reported bit rate only when clearly below
// it; near it, the report is the steadier figure.
constexpr double SlowDrainShare = 0.75;

// A wait in whole milliseconds, not beyond what a timer takes: a modem that
// reports a rate of a few bits a second may hold days of data.
int wholeMs(double ms)
{
    return qCeil(std::min(ms, double(std::numeric_limits<int>::max())));
}
} // namespace

FreeSpacePacer::FreeSpacePacer()
{
    reset();
}

void FreeSpacePacer::reset()
{
    reportedRate = 0;
    drainRate = 0;
    capacity = 0;
    latency = 0;
    emptyAt = 0;
    held = 0;
    totalWritten = 0;
    lastAnswerAt = 0;
    heldAtLastRequest = 0;
    writtenAtLastRequest = 0;
    answeredBefore = false;
    drainedBytes = 0;
    drainedMs = 0;
    shortAnswers = 0;
    burstLeft = -1;
    floorRate = 0;
    fillStartedAt = -1;
    fillBytes = 0;
}

void FreeSpacePacer::setBitrate(qint64 bitsPerSecond)
{
    if (bitsPerSecond <= 0)
        return;
    const bool wasKnown = rate() > 0;
    reportedRate = bitsPerSecond / 8000.0;
    // What was written while the rate was unknown is still to be sent.
    if (!wasKnown)
        emptyAt = lastAnswerAt + held / rate();
}

double FreeSpacePacer::rate() const
{
    if (drainRate > 0 && (reportedRate <= 0 || drainRate < SlowDrainShare * reportedRate))
        return drainRate;
    return reportedRate > 0 ? reportedRate : floorRate;
}

qint64 FreeSpacePacer::allowance(double now) const
{
    if (burstLeft >= 0)
        return burstLeft;
    return idle(now) ? capacity / 2 : std::numeric_limits<qint64>::max();
}

bool FreeSpacePacer::idle(double now) const
{
    // A slow link sends a full buffer in many packets: nothing to gain.
    return rate() > 0 && capacity > 0 && capacity / rate() <= HalvingBelowMs && now >= emptyAt;
}

void FreeSpacePacer::written(double now, qint64 bytes)
{
    if (burstLeft < 0 && idle(now))
        burstLeft = capacity / 2;
    if (burstLeft >= 0)
        burstLeft = qMax<qint64>(0, burstLeft - bytes);
    if (fillStartedAt < 0) {
        fillStartedAt = now;
        fillBytes = 0;
    }
    fillBytes += bytes;
    held += bytes;
    totalWritten += bytes;
    if (rate() > 0)
        emptyAt = std::max(emptyAt, now) + bytes / rate();
}

void FreeSpacePacer::answered(double now, double sentAt, int reported, qint64 writtenSince)
{
    // Asked after the writes: what they carried is on its way.
    burstLeft = -1;
    const double sample = now - sentAt;
    latency = answeredBefore ? 0.875 * latency + 0.125 * sample : sample;
    capacity = std::max(capacity, reported);
    // What the modem held when the request reached it, and what was written
    // between the last request and this one.
    const qint64 heldAtRequest = qMax(0, capacity - reported);
    const qint64 writtenAtRequest = totalWritten - writtenSince;
    const qint64 drained = heldAtLastRequest + (writtenAtRequest - writtenAtLastRequest) - heldAtRequest;
    if (answeredBefore && now > lastAnswerAt) {
        if (heldAtRequest > 0 && heldAtLastRequest > 0) {
            drainedBytes += drained;
            drainedMs += now - lastAnswerAt;
            if (drainedMs >= DrainWindowMs) {
                drainRate = qMax<double>(0, double(drainedBytes) / drainedMs);
                drainedBytes = 0;
                drainedMs = 0;
            }
        } else {
            // It ran empty in between: how long it was idle is unknown.
            drainedBytes = 0;
            drainedMs = 0;
        }
    }
    held = heldAtRequest + writtenSince;
    // Found empty: what was written since it was last empty has gone, in at
    // most this long. Until the modem reports its bit rate, that is the rate.
    if (heldAtRequest == 0 && fillStartedAt >= 0 && writtenSince == 0) {
        if (now > fillStartedAt)
            floorRate = std::max(floorRate, fillBytes / (now - fillStartedAt));
        fillStartedAt = -1;
    }
    // The expected end follows the writes. An answer that shows room freed
    // since the last one bounds it: a packet left between the two answers
    // and what the modem still holds follows it; the end is moved only when
    // the writes' estimate falls outside those bounds, so the small errors of
    // each answer do not pile up.
    if (rate() > 0 && (drained > 0 || !answeredBefore)) {
        const double latest = now + held / rate();
        const double earliest = answeredBefore ? lastAnswerAt + held / rate() : emptyAt;
        emptyAt = std::clamp(emptyAt, std::min(earliest, latest), latest);
    }
    const bool late = now >= emptyAt;
    if (reported - writtenSince >= shortRoom())
        shortAnswers = 0;
    else if (late || rate() <= 0)
        ++shortAnswers;
    lastAnswerAt = now;
    heldAtLastRequest = heldAtRequest;
    writtenAtLastRequest = writtenAtRequest;
    answeredBefore = true;
}

int FreeSpacePacer::delayMs(double now) const
{
    if (rate() <= 0)
        return UnknownRateDelayMs << std::min(shortAnswers, MaxDoublings);
    // Asked this early, the answer and the write reach the modem while it
    // still has air time in hand: at least the answer's round trip, and when
    // the buffer allows, most of the time its half on the water lasts.
    const double reserve = std::max(2 * latency + SlackMs, std::min(capacity * 3 / 8 / rate(), ReserveMs));
    const double askAt = emptyAt - reserve;
    if (now < askAt)
        return wholeMs(askAt - now);
    // An answer that early was short: ask again when the buffer should be empty.
    if (now < emptyAt)
        return wholeMs(emptyAt - now);
    // Later than expected: the modem is slower than thought, or frees its
    // buffer in large pieces; ask soon, then less and less often.
    return qMax(1, qRound(latency)) << std::clamp(shortAnswers - 1, 0, MaxDoublings);
}

int FreeSpacePacer::shortRoom() const
{
    // Blind, only much room is a sign the link keeps up with the asking.
    return qMax(1, rate() > 0 ? capacity / 8 : capacity / 2);
}
