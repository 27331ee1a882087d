/*
 * Keeps one bounded sample series per pair of channel word and figure. A series is created on that
 * pair's first sample and found again later by a linear search. Appends that would create a new
 * pair beyond MaxSeries are refused. seriesCount and series(index) walk the series in the order
 * they first appeared.
 */
#include "TrackingRecord.h"

#include "TrackingLog.h"

TrackingRecord::TrackingRecord(int samplesPerSeries)
    : samplesPerSeries(samplesPerSeries)
{
}

bool TrackingRecord::append(const QString& channel, const QString& figure, qint64 timeMs, double value)
{
    int index = indexOf(channel, figure);
    if (index < 0) {
        // The limit applies only to new pairs: a pair already on record still takes samples when
        // the record is full.
        if (m_series.size() >= MaxSeries) {
            qCDebug(lcChanTrack) << "Too many series, dropped" << channel << figure;
            return false;
        }
        // Each new series gets the capacity given to the constructor.
        m_series.append({ channel, figure, SampleSeries(samplesPerSeries) });
        index = m_series.size() - 1;
    }
    m_series[index].samples.append(timeMs, value);
    return true;
}

void TrackingRecord::clear()
{
    m_series.clear();
}

int TrackingRecord::seriesCount() const
{
    return m_series.size();
}

const TrackingRecord::Series& TrackingRecord::series(int index) const
{
    return m_series.at(index);
}

int TrackingRecord::indexOf(const QString& channel, const QString& figure) const
{
    for (int i = 0; i < m_series.size(); ++i) {
        if (m_series.at(i).channel == channel && m_series.at(i).figure == figure)
            return i;
    }
    return -1;
}

qint64 TrackingRecord::earliestMs() const
{
    qint64 earliest = -1;
    for (const Series& s : m_series) {
        // Only the first sample of each series is looked at, and its x() is read as the time in
        // milliseconds; an empty series gives -1 and is skipped.
        const qint64 first = s.samples.size() > 0 ? qint64(s.samples.at(0).x()) : -1;
        if (first >= 0 && (earliest < 0 || first < earliest))
            earliest = first;
    }
    return earliest;
}
