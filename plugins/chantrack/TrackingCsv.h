#ifndef TRACKINGCSV_H
#define TRACKINGCSV_H

#include <QString>

class QIODevice;
class TrackingRecord;

// Writes a record as comma-separated text: a header line, then one line per
// sample in time order, "time,channel,figure,value", the time in UTC with
// milliseconds. Text fields are quoted where they need it, so a channel word
// holding a comma or a quote cannot shift the columns.
class TrackingCsv
{
public:
    static const char* const Header;

    static bool write(const TrackingRecord& record, QIODevice& device);
    static QString field(const QString& text);
    static QString timeText(qint64 timeMs);
    static QString valueText(double value);
};

#endif
