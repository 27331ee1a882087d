#include "HostLink.h"

#include "PseudoTerminal.h"
#include "SimulatorLog.h"

#include <QRandomGenerator>
#include <QTcpSocket>

namespace {
constexpr int MaxChunk = 8;
constexpr int ChunkIntervalMs = 1;
} // namespace

HostLink::HostLink(qint64 cutAfterBytes, bool cutEveryClient, bool chunky, QRandomGenerator& random,
                   QObject* parent)
    : QObject(parent)
    , pseudoTerminal(nullptr)
    , host(NoHost)
    , cutAfterBytes(cutAfterBytes)
    , cutEveryClient(cutEveryClient)
    , bytesToTcp(0)
    , lastToTcpWasPlus(false)
    , chunky(chunky)
    , random(random)
    , tcpOffset(0)
    , tcpConfirmed(0)
{
    chunkTimer.setInterval(ChunkIntervalMs);
    connect(&chunkTimer, &QTimer::timeout, this, &HostLink::sendChunkSlot);
    connect(&server, &QTcpServer::newConnection, this, &HostLink::newConnectionSlot);
}

HostLink::~HostLink()
{
    // The server deletes the client after our members are gone; its last
    // disconnected() must not reach us.
    if (client)
        client->disconnect(this);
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
    connect(pseudoTerminal, &PseudoTerminal::received, this, &HostLink::pseudoTerminalReceivedSlot);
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
    if (host != NoHost && !bytes.isEmpty())
        queue(Piece { bytes, QByteArray(), PlusStuffer(), 0, 0 });
}

void HostLink::sendData(const QByteArray& data)
{
    if (data.isEmpty())
        return;
    if (host == NoHost) {
        emit undelivered(data);
        return;
    }
    hostStuffer.clearBytes();
    hostStuffer.append(data);
    queue(Piece { hostStuffer.bytes(), data, hostStuffer, 0, 0 });
}

void HostLink::queue(const Piece& piece)
{
    pieces.append(piece);
    if (chunky) {
        if (!chunkTimer.isActive())
            chunkTimer.start();
        return;
    }
    while (!pieces.isEmpty())
        writeFirst(pieces.first().bytes.size());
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
        const bool tookOver = client;
        client = socket;
        bytesToTcp = 0;
        lastToTcpWasPlus = false;
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(client, &QTcpSocket::readyRead, this, &HostLink::tcpReadyReadSlot);
        connect(client, &QTcpSocket::disconnected, this, &HostLink::tcpDisconnectedSlot);
        connect(client, &QTcpSocket::bytesWritten, this, &HostLink::tcpBytesWrittenSlot);
        qCDebug(simulatorLog) << tcpAddress() << "host connected";
        // The aborted client lost whatever its socket still held.
        setHost(TcpHost, !tookOver);
        tcpOffset = 0;
        tcpConfirmed = 0;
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
        setHost(NoHost, false);
}

void HostLink::tcpBytesWrittenSlot(qint64 bytes)
{
    tcpConfirmed += bytes;
    while (!unconfirmedPieces.isEmpty()) {
        const Piece& first = unconfirmedPieces.first();
        if (first.tcpStart + first.bytes.size() > tcpConfirmed)
            break;
        unconfirmedPieces.removeFirst();
    }
}

void HostLink::pseudoTerminalReceivedSlot(QByteArray bytes)
{
    if (host != PseudoTerminalHost)
        setHost(PseudoTerminalHost);
    qCDebug(simulatorLog) << pseudoTerminal->path() << "from host" << bytes;
    emit received(bytes);
}

void HostLink::setHost(Host newHost, bool outputDelivered)
{
    const QByteArray rest = takeUndelivered(outputDelivered || host != TcpHost);
    chunkTimer.stop();
    hostStuffer.clear();
    host = newHost;
    if (!rest.isEmpty())
        emit undelivered(rest);
    emit hostChanged();
}

// The user data of every piece the host did not get whole, from the first
// user byte its link did not carry.
QByteArray HostLink::takeUndelivered(bool outputDelivered)
{
    QByteArray rest;
    for (QList<Piece>* list : { &unconfirmedPieces, &pieces }) {
        for (Piece& piece : *list) {
            if (piece.userData.isEmpty())
                continue;
            const int carried = piece.stuffing.keepFirst(deliveredOf(piece, outputDelivered));
            rest += piece.userData.mid(carried);
        }
        list->clear();
    }
    return rest;
}

int HostLink::deliveredOf(const Piece& piece, bool outputDelivered) const
{
    if (outputDelivered)
        return piece.written;
    return int(qBound<qint64>(0, tcpConfirmed - piece.tcpStart, piece.written));
}

void HostLink::sendChunkSlot()
{
    if (pieces.isEmpty()) {
        chunkTimer.stop();
        return;
    }
    writeFirst(1 + int(random.bounded(MaxChunk)));
}

void HostLink::writeFirst(int maxBytes)
{
    Piece& piece = pieces.first();
    const QByteArray chunk = piece.bytes.mid(piece.written, maxBytes);
    qCDebug(simulatorLog) << (host == TcpHost ? tcpAddress() : pseudoTerminalPath()) << "to host" << chunk;
    if (host == PseudoTerminalHost) {
        pseudoTerminal->write(chunk);
    } else if (host == TcpHost && client) {
        // A burst of answers to a burst of commands fills the buffer before
        // the event loop writes it out: only what the system takes no more
        // of is unread.
        if (client->bytesToWrite() > MaxUnreadBytes && (client->flush(), client->bytesToWrite() > MaxUnreadBytes)) {
            cutTcpHost("the host does not read, cutting its link");
            return;
        }
        qint64 allowed = allowedToTcp(chunk.size());
        // The cut never falls right after a "+": the host could not tell
        // whether that byte was user data or the start of an answer line.
        if (allowed == 0 && lastToTcpWasPlus)
            allowed = 1;
        while (allowed > 0 && allowed < chunk.size() && chunk.at(int(allowed) - 1) == '+')
            ++allowed;
        if (piece.written == 0)
            piece.tcpStart = tcpOffset;
        client->write(chunk.constData(), allowed);
        tcpOffset += allowed;
        bytesToTcp += allowed;
        if (allowed > 0)
            lastToTcpWasPlus = chunk.at(int(allowed) - 1) == '+';
        const bool limitReached = cutAfterBytes >= 0 && bytesToTcp >= cutAfterBytes;
        if ((allowed < chunk.size() || limitReached) && !lastToTcpWasPlus) {
            piece.written += int(allowed);
            cutTcpHost("cutting the host link");
            return;
        }
    }
    piece.written += chunk.size();
    if (piece.written < piece.bytes.size())
        return;
    if (host == TcpHost && !piece.userData.isEmpty())
        unconfirmedPieces.append(piece);
    pieces.removeFirst();
}

qint64 HostLink::allowedToTcp(qint64 bytes) const
{
    return cutAfterBytes < 0 ? bytes : qBound<qint64>(0, cutAfterBytes - bytesToTcp, bytes);
}

// What the host had is flushed to it; the rest of the user data waits for
// the next host, as for a host that is away.
void HostLink::cutTcpHost(const char* why)
{
    qCDebug(simulatorLog) << tcpAddress() << why;
    if (!cutEveryClient)
        cutAfterBytes = -1; // only once
    QTcpSocket* cut = client;
    client.clear();
    cut->disconnect(this);
    setHost(NoHost);
    if (cut->bytesToWrite() > MaxUnreadBytes) {
        cut->abort();
        cut->deleteLater();
        return;
    }
    connect(cut, &QTcpSocket::disconnected, cut, &QObject::deleteLater);
    cut->disconnectFromHost();
}
