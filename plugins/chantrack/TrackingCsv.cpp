/*
 * Writes a TrackingRecord as CSV, one row per sample under a fixed header. It merges the
 * time-ordered series into one time-ordered stream, quotes text fields as needed, writes times as
 * UTC ISO text and values to twelve significant digits.
 */
#include "TrackingCsv.h"

#include "TrackingRecord.h"

#include <QDateTime>
#include <QIODevice>
#include <QTextStream>

#include <algorithm>

const char* const TrackingCsv::Header = "time,channel,figure,value";

bool TrackingCsv::write(const TrackingRecord& record, QIODevice& device)
{
    QTextStream out(&device);
    out << Header << "\n";
    // Each series is in time order already: merge them by always taking the
    // oldest next sample; on equal times the series seen first goes first.
    QVector<int> next(record.seriesCount(), 0);
    for (;;) {
        int oldest = -1;
        for (int i = 0; i < next.size(); ++i) {
            const SampleSeries& samples = record.series(i).samples;
            if (next.at(i) < samples.size()
                && (oldest < 0
                    || samples.at(next.at(i)).x() < record.series(oldest).samples.at(next.at(oldest)).x()))
                oldest = i;
        }
        if (oldest < 0)
            break;
        const TrackingRecord::Series& series = record.series(oldest);
        const QPointF& sample = series.samples.at(next[oldest]++);
        out << timeText(qint64(sample.x())) << ',' << field(series.channel) << ',' << field(series.figure) << ','
            << valueText(sample.y()) << "\n";
    }
    out.flush();
    // The status after the flush reports any failed write to the device.
    return out.status() == QTextStream::Ok;
}

QString TrackingCsv::field(const QString& text)
{
    // A field with a comma, quote, CR or LF is quoted and its quotes doubled: a"b becomes "a""b".
    const bool plain = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == ',' || c == '"' || c == '\r' || c == '\n';
    });
    if (plain)
        return text;
    return '"' + QString(text).replace('"', "\"\"") + '"';
}

QString TrackingCsv::timeText(qint64 timeMs)
{
    // Milliseconds in UTC. Example: 0 becomes 1970-01-01T00:00:00.000Z.
    return QDateTime::fromMSecsSinceEpoch(timeMs, Qt::UTC).toString(Qt::ISODateWithMs);
}

QString TrackingCsv::valueText(double value)
{
    // Twelve significant digits, so 0.1 stays 0.1 rather than showing binary noise.
    return QString::number(value, 'g', 12);
}
