#ifndef LOOPLATENCY_H
#define LOOPLATENCY_H

#include <QtGlobal>

// How long the event loop kept a 20 ms timer waiting, measured while it runs
// for a given time: what a user would see as a window that stops answering.
struct LoopLatency
{
    qint64 worstGapMs = 0;
    double meanGapMs = 0;
    int ticks = 0;

    static LoopLatency measure(int durationMs);
};

#endif
