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
    const QStringList parts = m_address.split(':');
    qCDebug(lcConnection) << "TcpListenConnection::open(): ignore IP, use only port";
    quint16 port = 0;
    if (parts.size() != 2 || !TcpAddress::parsePort(parts.at(1), port)) {
        setError("Wrong address");
        return false;
    }
    // A second open() must not leave the first listener bound and unreachable.
    if (server)
        close();
    server = new QTcpServer(this);
    if (!server->listen(QHostAddress::AnyIPv4, port)) {
        qCDebug(lcConnection) << "Unable to start the server:" << server->errorString();
        close();
        return false;
    }
    connect(server, SIGNAL(newConnection()), this, SLOT(newConnectionSlot()));
    return true;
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
}

void TcpListenConnection::newConnectionSlot()
{
    qCDebug(lcConnection) << Q_FUNC_INFO;
    QTcpSocket* next = server->nextPendingConnection();
    if (!next)
        return;
    if (client) {
        // The replaced client is no longer served. Its later disconnect must
        // not abort the client that replaced it, nor may its data count as
        // activity; it lingers only until its peer goes away.
        client->disconnect(this);
        connect(client, SIGNAL(disconnected()), client, SLOT(deleteLater()));
    }
    client = next;
    connect(client, SIGNAL(disconnected()), this, SLOT(disconnectClientSlot()));
    connect(client, SIGNAL(readyRead()), this, SLOT(readyReadSlot()));
    connect(client, SIGNAL(bytesWritten(qint64)), this, SIGNAL(bytesWritten(qint64)));
    connectedSlot();
}
