#ifndef SAMPLESERIES_H
#define SAMPLESERIES_H

#include <QPointF>
#include <QVector>

// The samples of one figure over time, oldest first: x is the time in
// milliseconds since the epoch, y the value. It holds at most `maxSamples`
// samples and forgets the oldest beyond that, so a long watch keeps a
// bounded amount of memory.
class SampleSeries
{
public:
    explicit SampleSeries(int maxSamples);

    // Samples must come in time order; one older than the last is taken as
    // the time of the last, so the series stays sorted for its searches.
    void append(qint64 timeMs, double value);

    int size() const;
    const QPointF& at(int index) const;

    // What a chart draws of [fromMs, toMs]: every sample when there are at
    // most 2 * buckets of them, otherwise the lowest and the highest sample
    // of each of `buckets` equal time slices, in time order, so a spike
    // survives the thinning and the work of drawing stays bounded.
    QVector<QPointF> visible(double fromMs, double toMs, int buckets) const;

private:
    // The lowest and highest sample of BlockSize samples in a row, kept as
    // samples arrive: thinning a long span then visits a slice's blocks, not
    // each of its samples, so a day costs the charts little more to cut into
    // slices than ten minutes.
    struct Block
    {
        int low;
        int high;
    };
    static constexpr int BlockSize = 64;

    int first(double timeMs) const;
    int pastLast(double timeMs) const;
    void noteInBlock(int index);

    QVector<QPointF> samples;
    QVector<Block> blocks;
    int capacity;
};

#endif
