#include "SerialConnection.h"

#include "ConnectionLog.h"

#include <QSerialPort>
#include <QStringList>
#include <QThread>
#include <QTimer>

namespace {

bool parseParity(const QString& text, QSerialPort::Parity& parity)
{
    const QString letter = text.toLower();
    if (letter == "n")
        parity = QSerialPort::NoParity;
    else if (letter == "o")
        parity = QSerialPort::OddParity;
    else if (letter == "e")
        parity = QSerialPort::EvenParity;
    else if (letter == "s")
        parity = QSerialPort::SpaceParity;
    else if (letter == "m")
        parity = QSerialPort::MarkParity;
    else
        return false;
    return true;
}

bool parseStopBits(const QString& text, QSerialPort::StopBits& stopBits)
{
    if (text == "1")
        stopBits = QSerialPort::OneStop;
#ifdef Q_OS_WIN
    // Elsewhere the port would quietly send one stop bit instead.
    else if (text == "1.5")
        stopBits = QSerialPort::OneAndHalfStop;
#endif
    else if (text == "2")
        stopBits = QSerialPort::TwoStop;
    else
        return false;
    return true;
}

// Configures the port from a settings string such as "9600,8,n,1". What the
// string does not state exactly is refused, never replaced by a default: a
// modem on the wrong frame looks alive but garbles every byte.
bool applySettings(QSerialPort& port, const QString& settings)
{
    const QStringList fields = settings.split(',');
    if (fields.size() != 4)
        return false;
    bool baudOk = false;
    bool bitsOk = false;
    const int baud = fields.at(0).toInt(&baudOk);
    const int dataBits = fields.at(1).toInt(&bitsOk);
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    if (!baudOk || baud <= 0 || !bitsOk || dataBits < 5 || dataBits > 8
        || !parseParity(fields.at(2), parity) || !parseStopBits(fields.at(3), stopBits))
        return false;
    return port.setBaudRate(baud) && port.setDataBits(QSerialPort::DataBits(dataBits))
        && port.setParity(parity) && port.setStopBits(stopBits);
}

} // namespace

SerialConnection::SerialConnection(const QString& address)
    : AbstractConnection(address)
    , port(nullptr)
    , baudRate("9600")
    , frameParams("8,n,1")
{
    const QStringList fields = address.split(':');
    portName = fields.first();
    for (int i = 1; i < fields.size(); ++i) {
        if (fields.at(i).startsWith('b'))
            baudRate = fields.at(i).mid(1);
        else
            frameParams = fields.at(i);
    }
    m_interfaceName = "serial";
    lineEnd = QChar(13);
}

SerialConnection::~SerialConnection()
{
    qCDebug(lcConnection) << "SerialConnection destructor";
    releasePort();
}

bool SerialConnection::open()
{
    qCDebug(lcConnection) << "Opening serial port";
    releasePort(); // a second open() must not leave the first port open and locked
    port = new QSerialPort;
    port->setPortName(portName);
    const QString settings = baudRate + "," + frameParams;
    const bool settingsOk = applySettings(*port, settings);
    if (!settingsOk)
        qCDebug(lcConnection) << "Unsupported serial settings" << settings;
    // QSerialPort reads never wait: readAll() hands over what has arrived.
    if (!settingsOk || !port->open(QIODevice::ReadWrite)) {
        qCDebug(lcConnection) << "Can't open serial port" << portName;
        if (!settingsOk)
            setFailure(Failure::InvalidAddress, "unsupported serial settings");
        else if (port->error() == QSerialPort::DeviceNotFoundError)
            setFailure(Failure::DeviceGone, "device gone");
        else
            setFailure(Failure::Other, port->errorString());
        releasePort();
        return false;
    }
    connect(port, &QSerialPort::readyRead, this, &SerialConnection::readyReadSlot);
    connect(port, &QSerialPort::bytesWritten, this, &SerialConnection::bytesWritten);
    connect(port, &QSerialPort::errorOccurred, this, &SerialConnection::portErrorSlot);
    connectedSlot();
    return true;
}

void SerialConnection::close()
{
    qCDebug(lcConnection) << "Closing serial port";
    releasePort();
    disconnectedSlot();
}

qint64 SerialConnection::writeNative(const QByteArray& data)
{
    if (!port || !port->isOpen())
        return -1;
    const qint64 written = port->write(data);
    if (written < 0) {
        setError("DataStream error");
        return -1;
    }
    return written;
}

QByteArray SerialConnection::readAll()
{
    return port && port->isOpen() ? port->readAll() : QByteArray();
}

qint64 SerialConnection::bytesAvailable()
{
    return port && port->isOpen() ? port->bytesAvailable() : 0;
}

bool SerialConnection::waitForReadyRead(int msecs)
{
    return port ? port->waitForReadyRead(msecs) : false;
}

bool SerialConnection::waitForConnected(int)
{
    return true;
}

bool SerialConnection::sendBreak(int msecs)
{
    if (!port || !port->isOpen())
        return false;
    // Bytes written before the break go out before it, and the call returns
    // only once the line is released, as a blocking break on the line does.
    port->flush();
    if (!port->setBreakEnabled(true))
        return false;
    QThread::msleep(static_cast<unsigned long>(qMax(0, msecs)));
    return port->setBreakEnabled(false);
}

// A device pulled out (a USB adapter, a cable fault that removes the node)
// shows only as an error of the port: a resource error, or a read error that
// comes back at every read of the hung-up device. The link ends there, so the
// service reopens it once the device is back.
void SerialConnection::portErrorSlot()
{
    if (!port || (port->error() != QSerialPort::ResourceError && port->error() != QSerialPort::ReadError))
        return;
    // Not from inside the port's own signal: the port is deleted on the way.
    QTimer::singleShot(0, this, [this, lost = port] {
        if (port != lost)
            return;
        setFailure(Failure::DeviceGone, "device gone");
        setError("Lost serial port " + portName + ": " + port->errorString());
        releasePort();
        disconnectedSlot();
    });
}

void SerialConnection::releasePort()
{
    if (!port)
        return;
    // Closing must not run our slots from a port that is going away.
    port->disconnect(this);
    delete port;
    port = nullptr;
}
