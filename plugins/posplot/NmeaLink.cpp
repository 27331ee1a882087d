#include "NmeaLink.h"

#include "Backoff.h"
#include "PosplotLog.h"

#include <QNetworkDatagram>
#include <QSerialPort>
#include <QTcpSocket>
#include <QUdpSocket>

NmeaLink::NmeaLink(QObject* parent)
    : QObject(parent)
    , backoff(new Backoff(this))
{
    connectTimer.setSingleShot(true);
    connectTimer.setInterval(ConnectTimeoutMs);
    connect(backoff, &Backoff::retry, this, &NmeaLink::openSlot);
    connect(&connectTimer, &QTimer::timeout, this, [this] { failedSlot(tr("no answer")); });
}

NmeaLink::~NmeaLink()
{
    stop();
}

void NmeaLink::start(const SensorSource& newSource)
{
    stop();
    source = newSource;
    running = true;
    backoff->reset();
    openSlot();
}

void NmeaLink::stop()
{
    running = false;
    backoff->cancel();
    close();
}

void NmeaLink::close()
{
    connectTimer.stop();
    lines.clear();
    // Deleted later: close() may run inside one of their own signals.
    for (QObject* device : { static_cast<QObject*>(tcp), static_cast<QObject*>(udp), static_cast<QObject*>(serial) }) {
        if (device) {
            device->disconnect(this);
            device->deleteLater();
        }
    }
    if (tcp)
        tcp->abort();
    if (serial)
        serial->close();
    tcp = nullptr;
    udp = nullptr;
    serial = nullptr;
}

void NmeaLink::openSlot()
{
    close();
    switch (source.kind) {
    case SensorSource::NmeaTcp:
        tcp = new QTcpSocket(this);
        connect(tcp, &QTcpSocket::connected, this, &NmeaLink::connectedSlot);
        connect(tcp, &QTcpSocket::readyRead, this, &NmeaLink::readyReadSlot);
        connect(tcp, &QTcpSocket::disconnected, this, [this] { failedSlot(tr("closed by the peer")); });
        connect(tcp, &QAbstractSocket::errorOccurred, this, [this] { failedSlot(tcp->errorString()); });
        connectTimer.start();
        tcp->connectToHost(source.host, source.port);
        return;
    case SensorSource::NmeaUdp:
        udp = new QUdpSocket(this);
        connect(udp, &QUdpSocket::readyRead, this, &NmeaLink::datagramsSlot);
        if (!udp->bind(QHostAddress(source.host), source.port))
            return failedSlot(udp->errorString());
        return connectedSlot();
    case SensorSource::NmeaSerial:
        serial = new QSerialPort(source.device, this);
        serial->setBaudRate(source.baudRate);
        connect(serial, &QSerialPort::readyRead, this, &NmeaLink::readyReadSlot);
        connect(serial, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
            // Every failed call is reported, the harmless ones too.
            // A device pulled out reads as a resource error with no text of its own.
            if (error == QSerialPort::ResourceError)
                failedSlot(tr("the device went away"));
            else if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError)
                failedSlot(serial->errorString());
        });
        if (serial->open(QIODevice::ReadOnly))
            connectedSlot();
        return;
    case SensorSource::Gpsd:
        break;
    }
    qCWarning(lcPosplot) << "Not an NMEA source:" << source.describe();
}

void NmeaLink::connectedSlot()
{
    connectTimer.stop();
    emit status(backoff->reached(source.describe()));
}

void NmeaLink::readyReadSlot()
{
    QIODevice* device = tcp ? static_cast<QIODevice*>(tcp) : serial;
    deliver(lines.append(device->readAll()));
}

void NmeaLink::datagramsSlot()
{
    while (udp && udp->hasPendingDatagrams()) {
        QList<QByteArray> got = lines.append(udp->receiveDatagram().data());
        deliver(got + lines.flush());
    }
}

void NmeaLink::deliver(const QList<QByteArray>& got)
{
    for (const QByteArray& line : got) {
        // A receiver of a line may stop this link.
        if (!running)
            return;
        emit lineAvailable(line);
    }
}

void NmeaLink::failedSlot(const QString& why)
{
    if (!running || backoff->isWaiting())
        return;
    close();
    emit problem(backoff->retryLater(source.describe(), why));
}
