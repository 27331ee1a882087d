/*
 * Serves text lines over TCP. The server accepts up to MaxClients connections and keeps each in
 * clients, and writeLine sends every line to every client. A client leaves the list only through
 * drop: when it disconnects, or when its unsent backlog stays above MaxBacklogBytes. Each dropped
 * socket is aborted and deleted later. listen binds once, and later calls change nothing while it
 * listens.
 */
#include "LiveOutput.h"

#include "PosplotLog.h"

#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
const char* const AddressKey = "liveOutput/address";
}

LiveOutput::LiveOutput(QObject* parent)
    : QObject(parent)
    , server(new QTcpServer(this))
{
    connect(server, &QTcpServer::newConnection, this, &LiveOutput::newConnectionSlot);
}

QHostAddress LiveOutput::configuredAddress()
{
    // A default-constructed QSettings reads the application's own settings store.
    const QString text = QSettings().value(AddressKey).toString();
    const QHostAddress address(text);
    // An unset key is silent; text that does not parse is logged. Both end on loopback.
    if (!text.isEmpty() && address.isNull())
        qCDebug(lcPosplot) << "Not an address for the live output, loopback used:" << text;
    return address.isNull() ? QHostAddress(QHostAddress::LocalHost) : address;
}

bool LiveOutput::listen(const QHostAddress& address, quint16 port)
{
    // Already listening counts as success, even for a different address or port; nothing is
    // rebound.
    if (server->isListening())
        return true;
    if (!server->listen(address, port)) {
        qCDebug(lcPosplot) << "Live output cannot listen on" << address.toString() << server->errorString();
        return false;
    }
    qCDebug(lcPosplot) << "Live output on" << address.toString() << server->serverPort();
    return true;
}

bool LiveOutput::isListening() const
{
    return server->isListening();
}

QString LiveOutput::errorString() const
{
    return server->errorString();
}

int LiveOutput::clientCount() const
{
    return clients.size();
}

void LiveOutput::writeLine(const QByteArray& line)
{
    // Copied: dropping a client changes the list.
    for (QTcpSocket* client : QList<QTcpSocket*>(clients)) {
        // Lines wait for the event loop to go out; a burst of fixes between
        // two turns of it is no sign of a client that stopped reading.
        if (client->bytesToWrite() > MaxBacklogBytes)
            client->flush();
        if (client->bytesToWrite() > MaxBacklogBytes)
            drop(client, "does not read its lines");
        else
            client->write(line);
    }
}

void LiveOutput::newConnectionSlot()
{
    while (QTcpSocket* client = server->nextPendingConnection()) {
        // Clients over the limit are aborted at once; continue keeps draining the pending queue.
        if (clients.size() >= MaxClients) {
            qCDebug(lcPosplot) << "Live output refused a client: already" << clients.size();
            client->abort();
            client->deleteLater();
            continue;
        }
        clients.append(client);
        qCDebug(lcPosplot) << "Live output client" << client->peerAddress().toString() << client->peerPort();
        // Nothing a client says means anything here; unread it would pile up.
        connect(client, &QTcpSocket::readyRead, client, [client] { client->skip(client->bytesAvailable()); });
        // The disconnected handler and a full backlog can both reach drop for one client; drop's
        // removeOne check makes the second call do nothing.
        connect(client, &QTcpSocket::disconnected, this, [this, client] { drop(client, "left"); });
    }
}

void LiveOutput::drop(QTcpSocket* client, const char* why)
{
    // A client no longer in the list was already dropped, so it is not aborted or deleted twice.
    if (!clients.removeOne(client))
        return;
    qCDebug(lcPosplot) << "Live output client" << client->peerAddress().toString() << why;
    // Cuts this object's connections from the socket, so the disconnected handler no longer calls
    // back here.
    client->disconnect(this);
    client->abort();
    // deleteLater, since drop can run from inside the socket's own signal.
    client->deleteLater();
}
