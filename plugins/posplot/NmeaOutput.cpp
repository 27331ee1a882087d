/*
 * Builds GGA and RMC sentences for the target, and optionally for the vessel, from each fix. The
 * same bytes go out as one UDP datagram and to every TCP client. configure() replaces any previous
 * server and records the settings that send() reads; until then, send() does nothing.
 */
#include "NmeaOutput.h"

#include "Georeferencer.h"
#include "LiveOutput.h"
#include "NmeaPosition.h"
#include "PosplotLog.h"

#include <QUdpSocket>

NmeaOutput::NmeaOutput(QObject* parent)
    : QObject(parent)
    , udp(new QUdpSocket(this))
    , tcp(nullptr)
{
}

bool NmeaOutput::configure(const NmeaOutputSettings& settings)
{
    config = settings;
    error.clear();
    // Deleting a null pointer does nothing, so this line also serves the first call.
    delete tcp; // closes the server and drops its clients
    tcp = nullptr;
    if (config.tcpPort == 0)
        return true;
    tcp = new LiveOutput(this);
    const QHostAddress address(config.allInterfaces ? QHostAddress::Any : QHostAddress::LocalHost);
    if (!tcp->listen(address, config.tcpPort)) {
        error
            = tr("NMEA output: TCP port %1 on %2: %3").arg(config.tcpPort).arg(address.toString(), tcp->errorString());
        delete tcp;
        tcp = nullptr;
        return false;
    }
    return true;
}

QString NmeaOutput::errorString() const
{
    return error;
}

quint16 NmeaOutput::tcpPort() const
{
    return tcp ? config.tcpPort : 0;
}

int NmeaOutput::tcpClientCount() const
{
    return tcp ? tcp->clientCount() : 0;
}

// Height above the sea surface stands in for the height above mean sea level.
void NmeaOutput::send(const GeoFix& fix, const QDateTime& utc)
{
    if (config.udpPort == 0 && !tcp)
        return;
    // Depth counts downwards, altitude upwards: a fix 12.5 m deep is sent with altitude -12.50.
    const NmeaPosition target(config.talker, utc, fix.latitude, fix.longitude, -fix.depth);
    QByteArray sentences = target.gga() + target.rmc();
    if (config.sendVessel) {
        const NmeaPosition vessel(config.vesselTalker, utc, fix.vesselLatitude, fix.vesselLongitude, 0);
        sentences += vessel.gga() + vessel.rmc();
    }
    // A failed datagram is only logged, so the TCP clients are still served.
    if (config.udpPort != 0 && udp->writeDatagram(sentences, config.udpHost, config.udpPort) < 0)
        qCDebug(lcPosplot) << "NMEA output: datagram not sent:" << udp->errorString();
    if (tcp)
        tcp->writeLine(sentences);
}
