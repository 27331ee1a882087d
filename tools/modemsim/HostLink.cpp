#include "HostLink.h"

#include "PseudoTerminal.h"
#include "SimulatorLog.h"

#include <QRandomGenerator>
#include <QTcpSocket>

namespace {
constexpr int MaxChunk = 8;
constexpr int ChunkIntervalMs = 1;
} // namespace

HostLink::HostLink(qint64 cutAfterBytes, bool chunky, QRandomGenerator& random, QObject* parent)
    : QObject(parent)
    , pseudoTerminal(nullptr)
    , host(NoHost)
    , cutAfterBytes(cutAfterBytes)
    , bytesToTcp(0)
    , chunky(chunky)
    , random(random)
{
    chunkTimer.setInterval(ChunkIntervalMs);
    connect(&chunkTimer, SIGNAL(timeout()), this, SLOT(sendChunkSlot()));
    connect(&server, SIGNAL(newConnection()), this, SLOT(newConnectionSlot()));
}

bool HostLink::listen(const QHostAddress& address, quint16 port)
{
    return server.listen(address, port);
}

QString HostLink::tcpAddress() const
{
    return QString("%1:%2").arg(server.serverAddress().toString()).arg(server.serverPort());
}

bool HostLink::openPseudoTerminal()
{
    pseudoTerminal = new PseudoTerminal(this);
    connect(pseudoTerminal, SIGNAL(received(QByteArray)), this, SLOT(pseudoTerminalReceivedSlot(QByteArray)));
    return pseudoTerminal->open();
}

QString HostLink::pseudoTerminalPath() const
{
    return pseudoTerminal ? pseudoTerminal->path() : QString();
}

bool HostLink::hasHost() const
{
    return host != NoHost;
}

void HostLink::send(const QByteArray& bytes)
{
    if (host == NoHost || bytes.isEmpty())
        return;
    if (!chunky) {
        writeToHost(bytes);
        return;
    }
    chunkQueue.append(bytes);
    if (!chunkTimer.isActive())
        chunkTimer.start();
}

void HostLink::newConnectionSlot()
{
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        // The newest client wins: the previous one may be a link that broke
        // without the simulator noticing, and must not lock the host out.
        if (client) {
            qCDebug(simulatorLog) << tcpAddress() << "a new host takes over";
            client->disconnect(this);
            client->abort();
            client->deleteLater();
        }
        client = socket;
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(client, SIGNAL(readyRead()), this, SLOT(tcpReadyReadSlot()));
        connect(client, SIGNAL(disconnected()), this, SLOT(tcpDisconnectedSlot()));
        qCDebug(simulatorLog) << tcpAddress() << "host connected";
        setHost(TcpHost);
    }
}

void HostLink::tcpReadyReadSlot()
{
    if (!client)
        return;
    const QByteArray bytes = client->readAll();
    if (host != TcpHost)
        setHost(TcpHost);
    qCDebug(simulatorLog) << tcpAddress() << "from host" << bytes;
    emit received(bytes);
}

void HostLink::tcpDisconnectedSlot()
{
    qCDebug(simulatorLog) << tcpAddress() << "host disconnected";
    if (client)
        client->deleteLater();
    client.clear();
    if (host == TcpHost)
        setHost(NoHost);
}

void HostLink::pseudoTerminalReceivedSlot(QByteArray bytes)
{
    if (host != PseudoTerminalHost)
        setHost(PseudoTerminalHost);
    qCDebug(simulatorLog) << pseudoTerminal->path() << "from host" << bytes;
    emit received(bytes);
}

void HostLink::setHost(Host newHost)
{
    host = newHost;
    chunkQueue.clear();
    chunkTimer.stop();
    emit hostChanged();
}

void HostLink::sendChunkSlot()
{
    const int size = qMin(chunkQueue.size(), 1 + int(random.bounded(MaxChunk)));
    const QByteArray chunk = chunkQueue.left(size);
    chunkQueue.remove(0, size);
    if (chunkQueue.isEmpty())
        chunkTimer.stop();
    writeToHost(chunk);
}

void HostLink::writeToHost(const QByteArray& bytes)
{
    qCDebug(simulatorLog) << (host == TcpHost ? tcpAddress() : pseudoTerminalPath()) << "to host" << bytes;
    if (host == TcpHost)
        writeToTcp(bytes);
    else if (host == PseudoTerminalHost)
        pseudoTerminal->write(bytes);
}

void HostLink::writeToTcp(const QByteArray& bytes)
{
    if (!client)
        return;
    if (cutAfterBytes < 0) {
        client->write(bytes);
        return;
    }
    const qint64 allowed = qMin(qint64(bytes.size()), cutAfterBytes - bytesToTcp);
    client->write(bytes.constData(), allowed);
    bytesToTcp += allowed;
    if (bytesToTcp < cutAfterBytes)
        return;
    qCDebug(simulatorLog) << tcpAddress() << "cutting the host link";
    cutAfterBytes = -1; // only once
    disconnect(client, SIGNAL(readyRead()), this, SLOT(tcpReadyReadSlot()));
    setHost(NoHost);
    client->disconnectFromHost();
}
