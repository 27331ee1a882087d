/*
 * Runs a local event loop for the given time and times the spacing of a 20 ms precise timer's
 * ticks.
 */
#include "LoopLatency.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

LoopLatency LoopLatency::measure(int durationMs)
{
    LoopLatency result;
    QElapsedTimer clock;
    QElapsedTimer total;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(20);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        result.worstGapMs = qMax(result.worstGapMs, clock.restart());
        ++result.ticks;
    });
    QEventLoop loop;
    QTimer::singleShot(durationMs, &loop, &QEventLoop::quit);
    total.start();
    clock.start();
    tick.start();
    loop.exec();
    // The gap still open when the time is up counts too.
    result.worstGapMs = qMax(result.worstGapMs, clock.elapsed());
    // For example 1000 ms with 50 ticks gives a mean of 20; with no tick at all the whole duration
    // counts as the gap.
    result.meanGapMs = result.ticks > 0 ? double(total.elapsed()) / result.ticks : double(durationMs);
    return result;
}
