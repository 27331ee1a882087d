/*
 * Opens a TCP connection, binds a UDP socket or opens a serial port, according to the source's
 * kind. Whatever arrives goes through one NmeaLineBuffer, and each completed line is emitted as
 * lineAvailable. Success and failure go to SensorLink's reached() and failed(), which schedule the
 * retries. close() resets all three device pointers and open() creates one, so at most one device
 * exists at a time.
 */
#include "NmeaLink.h"

#include "PosplotLog.h"

#include <QNetworkDatagram>
#include <QSerialPort>
#include <QTcpSocket>
#include <QUdpSocket>

NmeaLink::NmeaLink(QObject* parent)
    : SensorLink(parent)
{
    // Armed just before connectToHost and stopped on connected or in close(); if it fires first,
    // the try counts as failed.
    connectTimer.setSingleShot(true);
    connectTimer.setInterval(ConnectTimeoutMs);
    connect(&connectTimer, &QTimer::timeout, this, [this] { failed(tr("no answer")); });
}

NmeaLink::~NmeaLink()
{
    stop();
}

void NmeaLink::close()
{
    connectTimer.stop();
    // Drops any partial line, so bytes from the old connection never prefix the first line of the
    // next one.
    lines.clear();
    // Deleted later: close() may run inside one of their own signals.
    for (QObject* device : { static_cast<QObject*>(tcp), static_cast<QObject*>(udp), static_cast<QObject*>(serial) }) {
        if (device) {
            device->disconnect(this);
            device->deleteLater();
        }
    }
    // abort() and close() still act now, because deleteLater only frees the objects later; the
    // signals are already disconnected, so nothing reaches this link.
    if (tcp)
        tcp->abort();
    if (serial)
        serial->close();
    tcp = nullptr;
    udp = nullptr;
    serial = nullptr;
}

void NmeaLink::open()
{
    const SensorSource& source = this->source();
    switch (source.kind) {
    case SensorSource::NmeaTcp:
        tcp = new QTcpSocket(this);
        connect(tcp, &QTcpSocket::connected, this, [this] {
            connectTimer.stop();
            reached();
        });
        connect(tcp, &QTcpSocket::readyRead, this, &NmeaLink::readyReadSlot);
        connect(tcp, &QTcpSocket::disconnected, this, [this] { failed(tr("closed by the peer")); });
        connect(tcp, &QAbstractSocket::errorOccurred, this, [this] { failed(tcp->errorString()); });
        connectTimer.start();
        tcp->connectToHost(source.host, source.port);
        return;
    case SensorSource::NmeaUdp:
        udp = new QUdpSocket(this);
        connect(udp, &QUdpSocket::readyRead, this, &NmeaLink::datagramsSlot);
        // Binding fails at once if the address is not local or the port is taken. UDP has no
        // connection to wait for, so a successful bind counts as reached.
        if (!udp->bind(QHostAddress(source.host), source.port))
            return failed(udp->errorString());
        return reached();
    case SensorSource::NmeaSerial:
        serial = new QSerialPort(source.device, this);
        serial->setBaudRate(source.baudRate);
        connect(serial, &QSerialPort::readyRead, this, &NmeaLink::readyReadSlot);
        connect(serial, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
            // Every failed call is reported, the harmless ones too; a device
            // pulled out reads as a resource error with no text of its own.
            if (error == QSerialPort::ResourceError)
                failed(tr("the device went away"));
            else if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError)
                failed(serial->errorString());
        });
        // A failed open is reported through errorOccurred, which the lambda above passes to
        // failed().
        if (serial->open(QIODevice::ReadOnly))
            reached();
        return;
    case SensorSource::Gpsd:
        break;
    }
    qCWarning(lcPosplot) << "Not an NMEA source:" << source.describe();
}

void NmeaLink::readyReadSlot()
{
    // Only the TCP and serial devices connect this slot, and at most one of them exists.
    QIODevice* device = tcp ? static_cast<QIODevice*>(tcp) : serial;
    deliver(lines.append(device->readAll()));
}

void NmeaLink::datagramsSlot()
{
    while (udp && udp->hasPendingDatagrams()) {
        // Each datagram ends its last line: flush() completes any unfinished one, so a line never
        // spans two datagrams.
        QList<QByteArray> got = lines.append(udp->receiveDatagram().data());
        deliver(got + lines.flush());
    }
}

void NmeaLink::deliver(const QList<QByteArray>& got)
{
    for (const QByteArray& line : got) {
        // A receiver of a line may stop this link.
        if (!isRunning())
            return;
        emit lineAvailable(line);
    }
}
