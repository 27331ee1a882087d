#ifndef STOPWATCH_H
#define STOPWATCH_H

#include <chrono>

// Wall-clock seconds since it was made: the benchmarks' ratios compare a
// loop's time with a reference timed the same way.
class Stopwatch
{
public:
    double seconds() const { return std::chrono::duration<double>(Clock::now() - start).count(); }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now();
};

#endif
