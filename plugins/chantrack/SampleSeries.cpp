/*
 * Keeps one figure's time-ordered samples with a running low/high index for each BlockSize-aligned
 * block. append() keeps times non-decreasing, trims the oldest eighth when full and updates the
 * blocks. visible() uses binary searches for the time range and then thins it bucket by bucket,
 * using whole blocks where they fit.
 */
#include "SampleSeries.h"

#include <algorithm>

SampleSeries::SampleSeries(int maxSamples)
    : capacity(qMax(1, maxSamples))
{
}

void SampleSeries::append(qint64 timeMs, double value)
{
    // Times never go backwards. Example: if the last sample is at 5000 and a new one comes at
    // 4990, it is stored at 5000.
    const double time = samples.isEmpty() ? double(timeMs) : qMax(double(timeMs), samples.last().x());
    // Forget the oldest in blocks of an eighth, so that dropping them costs
    // little per sample.
    if (samples.size() >= capacity) {
        // At least one sample is dropped, and an eighth of the capacity when there is one.
        // Example: a capacity of 1000 drops 125 and keeps 875. Every index shifts, so the blocks
        // are rebuilt from scratch.
        samples.erase(samples.begin(), samples.begin() + qMax(1, capacity / 8));
        blocks.clear();
        for (int i = 0; i < samples.size(); ++i)
            noteInBlock(i);
    }
    samples.append(QPointF(time, value));
    noteInBlock(samples.size() - 1);
}

void SampleSeries::noteInBlock(int index)
{
    // Block i covers samples i*BlockSize to i*BlockSize+BlockSize-1; its first sample opens it as
    // both low and high.
    if (index % BlockSize == 0) {
        blocks.append(Block { index, index });
        return;
    }
    Block& block = blocks.last();
    const double y = samples.at(index).y();
    // Strictly lower or higher: the first of equal samples stands, as when
    // the slice is scanned sample by sample.
    if (y < samples.at(block.low).y())
        block.low = index;
    if (y > samples.at(block.high).y())
        block.high = index;
}

int SampleSeries::size() const
{
    return samples.size();
}

const QPointF& SampleSeries::at(int index) const
{
    return samples.at(index);
}

QVector<QPointF> SampleSeries::visible(double fromMs, double toMs, int buckets) const
{
    const int begin = first(fromMs);
    const int end = pastLast(toMs);
    if (buckets < 1 || end - begin <= 2 * buckets)
        return QVector<QPointF>(samples.cbegin() + begin, samples.cbegin() + qMax(begin, end));

    QVector<QPointF> result;
    result.reserve(2 * buckets);
    const double width = (toMs - fromMs) / buckets;
    int index = begin;
    for (int bucket = 0; bucket < buckets && index < end; ++bucket) {
        // The last bucket ends exactly at toMs, so rounding in width cannot leave the final
        // samples out.
        const double bucketEnd = bucket == buckets - 1 ? toMs : fromMs + (bucket + 1) * width;
        const int sliceBegin = index;
        int low = index;
        int high = index;
        while (index < end && samples.at(index).x() <= bucketEnd) {
            int blockLow = index;
            int blockHigh = index;
            const int blockEnd = index + BlockSize;
            // A whole block is used only when it starts on a block boundary, lies before end and
            // its last sample still falls in this bucket; otherwise the loop steps one sample.
            if (index % BlockSize == 0 && blockEnd <= end && samples.at(blockEnd - 1).x() <= bucketEnd) {
                const Block& block = blocks.at(index / BlockSize);
                blockLow = block.low;
                blockHigh = block.high;
                index = blockEnd;
            } else {
                ++index;
            }
            if (samples.at(blockLow).y() < samples.at(low).y())
                low = blockLow;
            if (samples.at(blockHigh).y() > samples.at(high).y())
                high = blockHigh;
        }
        if (index == sliceBegin)
            continue; // an empty slice
        // The lower index goes first, so the output stays in time order; a flat slice gives one
        // point.
        result.append(samples.at(qMin(low, high)));
        if (low != high)
            result.append(samples.at(qMax(low, high)));
    }
    return result;
}

int SampleSeries::first(double timeMs) const
{
    // The first index with x >= timeMs; pastLast finds the first with x > timeMs, so both ends of
    // the range are inclusive.
    const auto it = std::lower_bound(samples.cbegin(), samples.cend(), timeMs,
                                     [](const QPointF& sample, double time) { return sample.x() < time; });
    return int(it - samples.cbegin());
}

int SampleSeries::pastLast(double timeMs) const
{
    const auto it = std::upper_bound(samples.cbegin(), samples.cend(), timeMs,
                                     [](double time, const QPointF& sample) { return time < sample.x(); });
    return int(it - samples.cbegin());
}
