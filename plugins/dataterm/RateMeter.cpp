#include "RateMeter.h"

namespace {
constexpr qint64 WindowMs = 10000;
}

RateMeter::RateMeter()
{
    clock.start();
}

void RateMeter::add(qint64 total)
{
    const qint64 now = clock.elapsed();
    samples.append({ now, total });
    // After a pause the first new report starts afresh rather than spreading
    // its bytes over the pause.
    while (samples.size() > 1 && now - samples.first().first > WindowMs)
        samples.removeFirst();
}

double RateMeter::rate() const
{
    if (samples.size() < 2)
        return 0;
    const qint64 span = clock.elapsed() - samples.first().first;
    return span > 0 ? double(samples.last().second - samples.first().second) * 1000 / double(span) : 0;
}
