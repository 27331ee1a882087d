#include "TcpConnection.h"

#include "ConnectionLog.h"
#include "TcpAddress.h"

#include <QTcpSocket>
#include <QTimer>

namespace {
constexpr int ConnectTimeoutMs = 2000;
}

TcpConnection::TcpConnection(const QString& address)
    : AbstractConnection(address)
    , socket(new QTcpSocket)
    , connectCheck(new QTimer(this))
{
    m_interfaceName = "tcp";
    connectCheck->setSingleShot(true);
    connectCheck->setInterval(ConnectTimeoutMs);
    connect(connectCheck, &QTimer::timeout, this, &TcpConnection::connectionFailedSlot);
    // The driver's short requests must not wait for the acknowledgement of
    // the data before them: on a fast link that wait idles the modem.
    connect(socket, &QTcpSocket::connected, socket, [this] { socket->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
    connect(socket, &QTcpSocket::connected, this, &TcpConnection::connectedSlot);
    connect(socket, &QTcpSocket::disconnected, this, &TcpConnection::disconnectedSlot);
    connect(socket, &QTcpSocket::readyRead, this, &TcpConnection::readyReadSlot);
    connect(socket, &QTcpSocket::bytesWritten, this, &TcpConnection::bytesWritten);
    connect(socket, &QAbstractSocket::errorOccurred, this, &TcpConnection::socketErrorSlot);
}

TcpConnection::~TcpConnection()
{
    qCDebug(lcConnection) << Q_FUNC_INFO;
    // A connected socket reports its own abort while being deleted; our slots
    // must not run on an object that is half destroyed.
    socket->disconnect(this);
    delete socket;
}

bool TcpConnection::open()
{
    QString host;
    quint16 port = 0;
    if (!TcpAddress::parse(m_address, host, port)) {
        setFailure(Failure::InvalidAddress, "invalid address");
        setError("Wrong address");
        return false;
    }
    attemptFailure = Failure::None;
    socket->connectToHost(host, port, QIODevice::ReadWrite);
    setStatus("Connecting to " + m_address);
    connectCheck->start();
    return true;
}

void TcpConnection::close()
{
    qCDebug(lcConnection) << Q_FUNC_INFO;
    connectCheck->stop();
    socket->disconnectFromHost();
    socket->abort();
}

qint64 TcpConnection::writeNative(const QByteArray& data)
{
    return writeToSocket(*socket, data);
}

QByteArray TcpConnection::readAll()
{
    return socket->readAll();
}

qint64 TcpConnection::bytesAvailable()
{
    return socket->bytesAvailable();
}

bool TcpConnection::waitForReadyRead(int msecs)
{
    return socket->waitForReadyRead(msecs);
}

bool TcpConnection::waitForConnected(int msecs)
{
    return socket->waitForConnected(msecs);
}

void TcpConnection::connectionFailedSlot()
{
    if (isConnected())
        return;
    // Refused and unknown hosts are known by now; anything else has not answered.
    if (attemptFailure == Failure::None)
        setFailure(Failure::TimedOut, "timed out");
    else
        setFailure(attemptFailure, attemptFailureText);
    setError("Can't connect to " + m_address);
    emit connectionFailed();
}

void TcpConnection::socketErrorSlot(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        attemptFailure = Failure::Refused;
        attemptFailureText = "connection refused";
        break;
    case QAbstractSocket::HostNotFoundError:
        attemptFailure = Failure::HostNotFound;
        attemptFailureText = "host not found";
        break;
    case QAbstractSocket::SocketTimeoutError:
        attemptFailure = Failure::TimedOut;
        attemptFailureText = "timed out";
        break;
    default:
        attemptFailure = Failure::Other;
        attemptFailureText = socket->errorString();
        break;
    }
    // A link that was up ends now; one being set up waits for its check.
    if (isConnected())
        setFailure(attemptFailure, attemptFailureText);
}
