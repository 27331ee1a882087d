/*
 * Moves a sensor source to and from its settings group, with the kind stored by name, and puts it
 * into words for the user. KindNames follows the order of Kind, and both kindName() and
 * kindFromName() index it by the enum value.
 */
#include "SensorSource.h"

#include <QObject>
#include <QSettings>

namespace {
const char* const KindNames[] = { "gpsd", "nmea-tcp", "nmea-udp", "serial" };
const char* const Group = "vesselSensors";
} // namespace

QString SensorSource::kindName(Kind kind)
{
    // Indexes KindNames by the enum value, so the table must stay in Kind's order.
    return QString::fromLatin1(KindNames[kind]);
}

bool SensorSource::kindFromName(const QString& name, Kind& kind)
{
    for (int i = Gpsd; i <= NmeaSerial; ++i) {
        if (name == QLatin1String(KindNames[i])) {
            kind = Kind(i);
            return true;
        }
    }
    return false;
}

SensorSource SensorSource::load(QSettings& settings)
{
    SensorSource source;
    settings.beginGroup(Group);
    // An unknown or missing name leaves kind at its default, Gpsd.
    kindFromName(settings.value("kind").toString(), source.kind);
    source.host = settings.value("host", source.host).toString();
    bool ok = false;
    // A non-numeric or out-of-range port keeps the default: "70000" reads as 70000 and fails the
    // range test.
    const uint port = settings.value("port").toUInt(&ok);
    if (ok && port >= 1 && port <= 65535)
        source.port = quint16(port);
    source.device = settings.value("device").toString();
    // A zero, negative or unreadable baud rate keeps the default of 4800.
    const int baud = settings.value("baudRate").toInt(&ok);
    if (ok && baud > 0)
        source.baudRate = baud;
    settings.endGroup();
    return source;
}

void SensorSource::save(QSettings& settings) const
{
    settings.beginGroup(Group);
    settings.setValue("kind", kindName(kind));
    settings.setValue("host", host);
    settings.setValue("port", port);
    settings.setValue("device", device);
    settings.setValue("baudRate", baudRate);
    settings.endGroup();
}

QString SensorSource::describe() const
{
    switch (kind) {
    case Gpsd:
        return QObject::tr("gpsd at %1:%2").arg(host).arg(port);
    case NmeaTcp:
        return QObject::tr("NMEA from %1:%2 (TCP)").arg(host).arg(port);
    case NmeaUdp:
        return QObject::tr("NMEA on UDP %1:%2").arg(host).arg(port);
    case NmeaSerial:
        return QObject::tr("NMEA on %1 at %2 baud").arg(device).arg(baudRate);
    }
    // Reached only for a value outside the enum.
    return QString();
}

bool SensorSource::operator==(const SensorSource& other) const
{
    return kind == other.kind && host == other.host && port == other.port && device == other.device
        && baudRate == other.baudRate;
}
