#include "TcpListenConnection.h"

#include "ConnectionLog.h"
#include "TcpAddress.h"

#include <QTcpServer>
#include <QTcpSocket>

TcpListenConnection::TcpListenConnection(const QString& address)
    : AbstractConnection(address)
    , server(nullptr)
    , client(nullptr)
{
    m_interfaceName = "tcpl";
}

TcpListenConnection::~TcpListenConnection()
{
    qCDebug(lcConnection) << "TcpListenConnection destructor";
    if (server)
        close();
}

bool TcpListenConnection::open()
{
    QHostAddress local;
    quint16 port = 0;
    if (!TcpAddress::parseListen(m_address, local, port, singlePeer)) {
        setFailure(Failure::InvalidAddress, "invalid address");
        setError("Wrong address");
        return false;
    }
    // A second open() must not leave the first listener bound and unreachable.
    if (server)
        close();
    server = new QTcpServer(this);
    if (!server->listen(local, port)) {
        qCDebug(lcConnection) << "Unable to start the server:" << server->errorString();
        setFailure(Failure::Other, server->errorString());
        close();
        return false;
    }
    connect(server, &QTcpServer::newConnection, this, &TcpListenConnection::newConnectionSlot);
    sayWaiting();
    return true;
}

void TcpListenConnection::sayWaiting()
{
    setStatus("Waiting for the modem on " + server->serverAddress().toString() + ":"
              + QString::number(server->serverPort()));
}

// The link stays marked connected: this transport never reports a link-down,
// a missing client shows only as inactivity.
void TcpListenConnection::close()
{
    qCDebug(lcConnection) << "Closing tcp server";
    if (client) {
        client->disconnect(this);
        client->disconnectFromHost();
        client->abort();
        client = nullptr;
    }
    if (server) {
        server->close();
        delete server; // also deletes every client socket it handed out
        server = nullptr;
    }
}

qint64 TcpListenConnection::writeNative(const QByteArray& data)
{
    qCDebug(lcConnection) << Q_FUNC_INFO;
    if (!client)
        return data.size(); // nobody to send to: the bytes are dropped, the writer carries on
    return writeToSocket(*client, data);
}

QByteArray TcpListenConnection::readAll()
{
    qCDebug(lcConnection) << Q_FUNC_INFO;
    return client ? client->readAll() : QByteArray();
}

qint64 TcpListenConnection::bytesAvailable()
{
    qCDebug(lcConnection) << Q_FUNC_INFO;
    return client ? client->bytesAvailable() : 0;
}

bool TcpListenConnection::waitForReadyRead(int msecs)
{
    qCDebug(lcConnection) << Q_FUNC_INFO;
    return client ? client->waitForReadyRead(msecs) : true;
}

bool TcpListenConnection::waitForConnected(int msecs)
{
    qCDebug(lcConnection) << Q_FUNC_INFO;
    return client ? client->waitForConnected(msecs) : true;
}

void TcpListenConnection::disconnectClientSlot()
{
    qCDebug(lcConnection) << Q_FUNC_INFO;
    if (!client)
        return;
    client->abort();
    client->deleteLater();
    client = nullptr;
    if (server)
        sayWaiting();
}

void TcpListenConnection::newConnectionSlot()
{
    qCDebug(lcConnection) << Q_FUNC_INFO;
    QTcpSocket* next = server->nextPendingConnection();
    if (!next)
        return;
    if (client && singlePeer) {
        setStatus("Refused a second modem connection from " + peerName(next) + ": " + peerName(client)
                  + " is connected");
        letGo(next);
        return;
    }
    const QString replaced = client ? peerName(client) : QString();
    if (client) {
        // No longer served: its later disconnect must not abort the client
        // that replaced it, nor may its data count as activity.
        client->disconnect(this);
        letGo(client);
    }
    client = next;
    // As on a dialled link: short requests go out at once, not after the
    // acknowledgement of the data before them.
    client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(client, &QTcpSocket::disconnected, this, &TcpListenConnection::disconnectClientSlot);
    connect(client, &QTcpSocket::readyRead, this, &TcpListenConnection::readyReadSlot);
    connect(client, &QTcpSocket::bytesWritten, this, &TcpListenConnection::bytesWritten);
    connectedSlot();
    // After the connected status, so that it is the one left in the window.
    if (!replaced.isEmpty())
        setStatus("Modem connection from " + peerName(client) + " replaced the one from " + replaced);
}

// The peer is told the link is over (it reads end-of-file once what was
// written to it has gone out); the socket goes when the peer has gone too.
void TcpListenConnection::letGo(QTcpSocket* socket)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
}

QString TcpListenConnection::peerName(const QTcpSocket* socket)
{
    return socket->peerAddress().toString() + ":" + QString::number(socket->peerPort());
}
