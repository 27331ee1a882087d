#ifndef SENSORSOURCE_H
#define SENSORSOURCE_H

#include <QString>

class QSettings;

// Where the ship's sensors are read from: a gpsd daemon, or NMEA 0183
// sentences from a TCP server, on a UDP port, or on a serial line.
struct SensorSource
{
    enum Kind { Gpsd, NmeaTcp, NmeaUdp, NmeaSerial };

    static constexpr quint16 GpsdPort = 2947;
    // The port commonly used for NMEA sentences over IP.
    static constexpr quint16 NmeaPort = 10110;

    Kind kind = Gpsd;
    // gpsd's or the TCP server's host; for UDP the local address listened on,
    // loopback unless the user opens it to the network.
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = GpsdPort;
    QString device;           // serial line
    qint32 baudRate = 4800;   // the standard's rate; many sensors run faster

    // "gpsd", "nmea-tcp", "nmea-udp", "serial": the names kept in settings.
    static QString kindName(Kind kind);
    static bool kindFromName(const QString& name, Kind& kind);

    // The source as the settings store keeps it under "vesselSensors/";
    // what is missing or broken keeps its default.
    static SensorSource load(QSettings& settings);
    void save(QSettings& settings) const;

    // In words for the user: "gpsd at 127.0.0.1:2947".
    QString describe() const;

    bool operator==(const SensorSource& other) const;
    bool operator!=(const SensorSource& other) const { return !(*this == other); }
};

#endif
