/*
 * Decodes one NMEA line into VesselState. decode parses the line, then hands GGA, RMC, HDT and XDR
 * to their decoders and returns Ignored for any other type. Each decoder checks its fields and
 * either writes the state with the monotonic nowMs or returns Dropped with reasonText set. The
 * date of the last used RMC dates later GGA fixes.
 */
#include "NmeaDecoder.h"

#include "NmeaSentence.h"

#include <QTimeZone>

#include <cmath>

namespace {
// A number in a field, or NaN when it is empty or no number.
double number(const QByteArray& field)
{
    bool ok = false;
    const double value = field.toDouble(&ok);
    return ok && std::isfinite(value) ? value : qQNaN();
}

// "ddmm.mmm" (degrees of digits before the minutes' two) into degrees.
double degrees(const QByteArray& field, int degreeDigits)
{
    const int dot = field.indexOf('.');
    const int whole = dot < 0 ? field.size() : dot;
    // For example, "4807.038" with 2 degree digits has 4 digits before the dot. It reads as 48 +
    // 7.038/60 = 48.1173 degrees.
    if (whole != degreeDigits + 2)
        return qQNaN();
    const double deg = number(field.left(degreeDigits));
    const double min = number(field.mid(degreeDigits));
    // Rejects minutes of 60 or more, such as "4875.0", and any negative part.
    if (deg < 0 || min < 0 || min >= 60)
        return qQNaN();
    return deg + min / 60;
}

// "hhmmss" with optional fraction; invalid QTime when it is none.
QTime timeOfDay(const QByteArray& field)
{
    if (field.size() < 6)
        return QTime();
    const QTime whole = QTime::fromString(QString::fromLatin1(field.left(6)), QStringLiteral("HHmmss"));
    // The "0" prefix turns ".25" into "0.25", which later adds 250 ms.
    const double fraction = field.size() > 6 ? number("0" + field.mid(6)) : 0.0;
    // The seventh character must be the dot. Otherwise "1235195" would read "05" as a fraction of
    // 5.
    if (!whole.isValid() || qIsNaN(fraction) || (field.size() > 6 && field.at(6) != '.'))
        return QTime();
    // Rounded to whole milliseconds: ".1234" adds 123 ms.
    return whole.addMSecs(int(std::lround(fraction * 1000)));
}
} // namespace

NmeaDecoder::Outcome NmeaDecoder::drop(const QString& reason)
{
    reasonText = reason;
    return Dropped;
}

NmeaDecoder::Outcome NmeaDecoder::decode(const QByteArray& line, VesselState& state, qint64 nowMs)
{
    // Cleared so that an Ignored or Used outcome carries no earlier reason.
    reasonText.clear();
    const NmeaSentence sentence = NmeaSentence::parse(line);
    if (!sentence.isValid())
        return drop(sentence.reason());
    const QByteArray type = sentence.type();
    if (type == "GGA")
        return decodeGga(sentence, state, nowMs);
    if (type == "RMC")
        return decodeRmc(sentence, state, nowMs);
    if (type == "HDT")
        return decodeHdt(sentence, state, nowMs);
    if (type == "XDR")
        return decodeXdr(sentence, state, nowMs);
    // Other sentence types are Ignored and carry no reason.
    return Ignored;
}

bool NmeaDecoder::position(const NmeaSentence& sentence, int first, double& lat, double& lon)
{
    const QByteArray latField = sentence.field(first);
    const QByteArray north = sentence.field(first + 1);
    const QByteArray lonField = sentence.field(first + 2);
    const QByteArray east = sentence.field(first + 3);
    // Empty fields are how a receiver says it has no position.
    if (latField.isEmpty() || lonField.isEmpty()) {
        reasonText = QStringLiteral("no position in it");
        return false;
    }
    lat = degrees(latField, 2);
    lon = degrees(lonField, 3);
    // Hemisphere letters must be exactly "N"/"S" and "E"/"W". Signs are applied only after the
    // range checks, which therefore test magnitudes.
    if (qIsNaN(lat) || lat > 90 || (north != "N" && north != "S")) {
        reasonText = QStringLiteral("latitude \"%1\" \"%2\" out of range").arg(QString::fromLatin1(latField), QString::fromLatin1(north));
        return false;
    }
    if (qIsNaN(lon) || lon > 180 || (east != "E" && east != "W")) {
        reasonText = QStringLiteral("longitude \"%1\" \"%2\" out of range").arg(QString::fromLatin1(lonField), QString::fromLatin1(east));
        return false;
    }
    if (north == "S")
        lat = -lat;
    if (east == "W")
        lon = -lon;
    return true;
}

NmeaDecoder::Outcome NmeaDecoder::fix(const NmeaSentence& sentence, int positionField, const QDate& date,
                                       VesselState& state, qint64 nowMs)
{
    const QTime time = timeOfDay(sentence.field(0));
    if (!time.isValid()) {
        return drop(QStringLiteral("%1 time \"%2\" is no time")
                        .arg(QString::fromLatin1(sentence.type()), QString::fromLatin1(sentence.field(0))));
    }
    double lat = 0;
    double lon = 0;
    // position has already set reasonText.
    if (!position(sentence, positionField, lat, lon))
        return Dropped;
    // State is written only after every check passed, so a dropped sentence leaves it as it was.
    state.latitude = lat;
    state.longitude = lon;
    state.positionTime = QDateTime(date, time, Qt::UTC);
    state.positionAt = nowMs;
    return Used;
}

NmeaDecoder::Outcome NmeaDecoder::decodeGga(const NmeaSentence& sentence, VesselState& state, qint64 nowMs)
{
    // time, lat, N/S, lon, E/W, quality, satellites, HDOP, altitude, M, ...
    if (sentence.fieldCount() < 9)
        return drop(QStringLiteral("GGA with %1 fields").arg(sentence.fieldCount()));
    // An empty quality, or "0", is taken as no fix.
    const QByteArray quality = sentence.field(5);
    if (quality.isEmpty() || quality == "0")
        return drop(QStringLiteral("GGA without a fix"));
    // GGA carries no date: the last used RMC date is taken, else today's UTC date.
    return fix(sentence, 1, lastDate.isValid() ? lastDate : QDateTime::currentDateTimeUtc().date(), state, nowMs);
}

NmeaDecoder::Outcome NmeaDecoder::decodeRmc(const NmeaSentence& sentence, VesselState& state, qint64 nowMs)
{
    // time, status, lat, N/S, lon, E/W, speed, course, date, ...
    if (sentence.fieldCount() < 9)
        return drop(QStringLiteral("RMC with %1 fields").arg(sentence.fieldCount()));
    // Only status "A" counts as a fix.
    if (sentence.field(1) != "A")
        return drop(QStringLiteral("RMC without a fix"));
    // Two-digit years: the receivers still sending them are in this century.
    const QDate date = QDate::fromString(QString::fromLatin1(sentence.field(8)), QStringLiteral("ddMMyy")).addYears(100);
    if (!date.isValid())
        return drop(QStringLiteral("RMC date \"%1\" is no date").arg(QString::fromLatin1(sentence.field(8))));
    const Outcome outcome = fix(sentence, 2, date, state, nowMs);
    // Only an RMC that updated the position sets the date that GGA uses.
    if (outcome == Used)
        lastDate = date;
    return outcome;
}

NmeaDecoder::Outcome NmeaDecoder::decodeHdt(const NmeaSentence& sentence, VesselState& state, qint64 nowMs)
{
    // heading, T
    const double heading = number(sentence.field(0));
    // Checked separately so that an empty field gets its own reason rather than "out of range".
    if (sentence.field(0).isEmpty())
        return drop(QStringLiteral("HDT without a heading"));
    if (sentence.field(1) != "T")
        return drop(QStringLiteral("HDT heading not marked true"));
    if (qIsNaN(heading) || heading < 0 || heading > 360)
        return drop(QStringLiteral("heading \"%1\" out of range").arg(QString::fromLatin1(sentence.field(0))));
    // 360 is folded to 0, so a stored heading is in [0, 360).
    state.heading = heading == 360 ? 0 : heading;
    state.headingAt = nowMs;
    return Used;
}

NmeaDecoder::Outcome NmeaDecoder::decodeXdr(const NmeaSentence& sentence, VesselState& state, qint64 nowMs)
{
    // Quadruples of type, value, unit, name; only angles in degrees are read.
    double pitch = qQNaN();
    double roll = qQNaN();
    // For example, "A,-1.5,D,PTCH,A,2.0,D,ROLL" gives pitch -1.5 and roll 2.0. Quadruples with
    // other names are skipped unchecked.
    for (int i = 0; i < sentence.fieldCount(); i += 4) {
        const QByteArray name = sentence.field(i + 3);
        const bool isPitch = name == "PTCH" || name == "PITCH";
        if (!isPitch && name != "ROLL")
            continue;
        const double value = number(sentence.field(i + 1));
        // Only pitch and roll entries must be angles ("A") in degrees ("D").
        if (sentence.field(i) != "A" || sentence.field(i + 2) != "D")
            return drop(QStringLiteral("XDR %1 not an angle in degrees").arg(QString::fromLatin1(name)));
        // Pitch must be within ±90 and roll within ±180.
        const double limit = isPitch ? 90 : 180;
        if (qIsNaN(value) || std::fabs(value) > limit)
            return drop(QStringLiteral("%1 \"%2\" out of range").arg(QString::fromLatin1(name), QString::fromLatin1(sentence.field(i + 1))));
        (isPitch ? pitch : roll) = value;
    }
    // An XDR with neither is about other sensors and is Ignored.
    if (qIsNaN(pitch) && qIsNaN(roll))
        return Ignored;
    // Pitch and roll are taken together, under one time stamp, or not at all.
    if (qIsNaN(pitch) || qIsNaN(roll))
        return drop(QStringLiteral("XDR with only one of pitch and roll"));
    // If a name repeats in one sentence, its last value is the one kept.
    state.pitch = pitch;
    state.roll = roll;
    state.attitudeAt = nowMs;
    return Used;
}
