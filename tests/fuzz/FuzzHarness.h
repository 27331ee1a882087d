#ifndef FUZZHARNESS_H
#define FUZZHARNESS_H

// What the fuzz targets run, shared with the regression test that replays
// the inputs they once failed on.

#include "BackEscSeqProcessor.h"
#include "PlusDestuffer.h"
#include "PlusStuffer.h"

#include <QByteArray>

#include <cstdlib>

namespace FuzzHarness {

// Chunk sizes from 1 to 64, drawn from a seed that is part of the input, so
// one input always cuts its stream the same way.
class Cuts
{
public:
    explicit Cuts(quint32 seed)
        : state(seed * 2654435761u + 1)
    {
    }
    int next()
    {
        state = state * 1664525u + 1013904223u;
        return int(state >> 26) + 1;
    }

private:
    quint32 state;
};

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The driver's receive path: each chunk through the answer-line scanner,
// what is left through the destuffer. The scanner gives back at most the
// three "+" it held from the previous chunk.
inline void receive(const QByteArray& input)
{
    if (input.isEmpty())
        return;
    Cuts cuts { uchar(input[0]) };
    const QByteArray stream = input.mid(1);
    BackEscSeqProcessor processor(nullptr);
    PlusDestuffer destuffer;
    for (int at = 0; at < stream.size();) {
        QByteArray chunk = stream.mid(at, cuts.next());
        at += chunk.size();
        const int received = chunk.size();
        processor.process(chunk);
        check(chunk.size() <= received + 3);
        destuffer.append(chunk);
        check(destuffer.bytes().size() <= at + 3);
    }
}

// Stuffing in one set of cuts and destuffing in another gives the data back,
// and the stuffed stream never holds the escape.
inline void roundTrip(const QByteArray& input)
{
    if (input.isEmpty())
        return;
    Cuts cuts { uchar(input[0]) };
    const QByteArray user = input.mid(1);
    PlusStuffer stuffer;
    for (int at = 0; at < user.size();) {
        const QByteArray chunk = user.mid(at, cuts.next());
        stuffer.append(chunk);
        at += chunk.size();
    }
    const QByteArray stuffed = stuffer.bytes();
    check(!stuffed.contains("+++"));
    PlusDestuffer destuffer;
    for (int at = 0; at < stuffed.size();) {
        const QByteArray chunk = stuffed.mid(at, cuts.next());
        destuffer.append(chunk);
        at += chunk.size();
    }
    check(destuffer.bytes() == user);
}

} // namespace FuzzHarness

#endif
