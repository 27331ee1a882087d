#ifndef NMEAOUTPUT_H
#define NMEAOUTPUT_H

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

struct GeoFix;
class LiveOutput;
class QUdpSocket;

// Where the georeferenced fixes go as NMEA 0183. Off unless a port is given;
// the TCP server listens on loopback unless opened to every interface.
struct NmeaOutputSettings
{
    QByteArray talker = "GP";
    // The vessel's own position in the same stream, under a talker of its
    // own so that readers can tell the two apart.
    bool sendVessel = false;
    QByteArray vesselTalker = "IN";
    quint16 udpPort = 0;
    QHostAddress udpHost = QHostAddress(QHostAddress::LocalHost);
    quint16 tcpPort = 0;
    bool allInterfaces = false;
};

// Sends each georeferenced fix as NMEA sentences in UDP datagrams and to every
// client of a TCP server.
class NmeaOutput : public QObject
{
    Q_OBJECT

public:
    explicit NmeaOutput(QObject* parent = nullptr);

    // Closes what was open and opens what the settings ask for; false with
    // errorString() when the TCP server cannot listen.
    bool configure(const NmeaOutputSettings& settings);
    QString errorString() const;
    quint16 tcpPort() const;
    int tcpClientCount() const;

    void send(const GeoFix& fix, const QDateTime& utc);

private:
    NmeaOutputSettings config;
    QUdpSocket* udp;
    LiveOutput* tcp;
    QString error;
};

#endif
