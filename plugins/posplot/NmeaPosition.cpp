#include "NmeaPosition.h"

#include "NmeaSentence.h"

#include <cmath>

namespace {
// Degrees and decimal minutes, "ddmm.mmmmm" (or "dddmm..."), and the
// hemisphere letter.
QByteArray angleFields(double degrees, int degreeDigits, char positive, char negative)
{
    const double scale = std::pow(10.0, NmeaPosition::MinuteDecimals);
    // Rounded as a whole, so that 59.9999999 becomes 60 00.00000, never 59 60.00000.
    const qint64 units = qint64(std::llround(std::fabs(degrees) * 60 * scale));
    const qint64 perDegree = qint64(60 * scale);
    const qint64 whole = units / perDegree;
    const double minutes = double(units % perDegree) / scale;
    return QByteArray::number(whole).rightJustified(degreeDigits, '0')
        + QByteArray::number(minutes, 'f', NmeaPosition::MinuteDecimals)
              .rightJustified(3 + NmeaPosition::MinuteDecimals, '0')
        + ',' + (degrees < 0 ? negative : positive);
}
} // namespace

NmeaPosition::NmeaPosition(const QByteArray& talker, const QDateTime& utc, double latitude, double longitude,
                           double altitude)
    : talker(talker)
    , utc(utc.toUTC())
    , latitude(latitude)
    , longitude(longitude)
    , altitude(altitude)
{
}

QByteArray NmeaPosition::timeField() const
{
    return utc.time().toString("hhmmss.zzz").left(9).toLatin1();
}

QByteArray NmeaPosition::latitudeFields() const
{
    return angleFields(latitude, 2, 'N', 'S');
}

QByteArray NmeaPosition::longitudeFields() const
{
    return angleFields(longitude, 3, 'E', 'W');
}

// Quality 1 (a plain fix) and no satellite figures: the position comes from
// acoustics, not from satellites, yet readers drop a GGA of quality 0.
QByteArray NmeaPosition::gga() const
{
    return NmeaSentence::compose(talker + "GGA," + timeField() + ',' + latitudeFields() + ',' + longitudeFields()
                                 + ",1,,," + QByteArray::number(altitude, 'f', 2) + ",M,,M,,");
}

QByteArray NmeaPosition::rmc() const
{
    return NmeaSentence::compose(talker + "RMC," + timeField() + ",A," + latitudeFields() + ',' + longitudeFields()
                                 + ",,," + utc.date().toString("ddMMyy").toLatin1() + ",,,A");
}
