#ifndef NMEAPOSITION_H
#define NMEAPOSITION_H

#include <QByteArray>
#include <QDateTime>

// A position as NMEA 0183 sentences for navigation programs: GGA for the
// position and height, RMC for the date, which GGA lacks and without which
// many readers give the position no time.
class NmeaPosition
{
public:
    // Minutes to five decimals: under two centimetres, finer than any fix.
    static constexpr int MinuteDecimals = 5;

    NmeaPosition(const QByteArray& talker, const QDateTime& utc, double latitude, double longitude, double altitude);

    QByteArray gga() const;
    QByteArray rmc() const;

private:
    QByteArray timeField() const;
    QByteArray latitudeFields() const;
    QByteArray longitudeFields() const;

    QByteArray talker;
    QDateTime utc;
    double latitude;
    double longitude;
    double altitude;
};

#endif
