#ifndef TRACKINGRECORD_H
#define TRACKINGRECORD_H

#include "SampleSeries.h"

#include <QString>
#include <QVector>

// Everything the tracking window has recorded: one series per channel word
// and figure ("CH2", "RMS"), in the order they first appeared. Figures
// without a channel word (the distance) have an empty one.
class TrackingRecord
{
public:
    struct Series
    {
        QString channel;
        QString figure;
        SampleSeries samples;
    };

    // Two days of samples a second per series.
    static constexpr int DefaultCapacity = 2 * 24 * 3600;
    // A modem that makes up a new channel word in every report must not make
    // the record grow without end; further series are refused.
    static constexpr int MaxSeries = 64;

    explicit TrackingRecord(int samplesPerSeries = DefaultCapacity);

    // False when the sample was refused (too many series).
    bool append(const QString& channel, const QString& figure, qint64 timeMs, double value);
    void clear();

    int seriesCount() const;
    const Series& series(int index) const;
    // Index of the series, or -1.
    int indexOf(const QString& channel, const QString& figure) const;
    // Earliest sample time over all series, or -1 when empty.
    qint64 earliestMs() const;

private:
    QVector<Series> m_series;
    int samplesPerSeries;
};

#endif
