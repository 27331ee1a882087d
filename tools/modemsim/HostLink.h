#ifndef HOSTLINK_H
#define HOSTLINK_H

#include "PlusStuffer.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

class PseudoTerminal;
class QRandomGenerator;
class QTcpSocket;

// The link between one simulated modem and its host: a TCP port serving one
// client at a time (a new one takes over) and, if asked, a pseudo-terminal.
// Output goes to the host that spoke last (or the client that just
// connected). Can cut the link and chop the output for tests.
class HostLink : public QObject
{
    Q_OBJECT

public:
    // `cutAfterBytes` < 0: never cut; otherwise the first TCP client (every
    // client with `cutEveryClient`) is dropped once that many bytes went to it.
    HostLink(qint64 cutAfterBytes, bool cutEveryClient, bool chunky, QRandomGenerator& random, QObject* parent);
    ~HostLink() override;

    bool listen(const QHostAddress& address, quint16 port);
    QString tcpAddress() const;
    bool openPseudoTerminal();
    QString pseudoTerminalPath() const;
    bool hasHost() const;
    // The modem's own output: answers, notifications, command-mode text.
    void send(const QByteArray& bytes);
    // User data that came over the water, stuffed here as one stream per
    // host. What a host does not get before its link ends comes back by
    // undelivered().
    void sendData(const QByteArray& data);

    // A TCP host that leaves this much output unread is cut off: a modem
    // does not buffer without end for a host that never reads.
    static constexpr qint64 MaxUnreadBytes = 1024 * 1024;

signals:
    void received(QByteArray bytes);
    // User data (destuffed) that did not reach the host whose link ended;
    // emitted before hostChanged().
    void undelivered(QByteArray data);
    // Another host took over: whatever the previous one left half-way is void.
    void hostChanged();

private slots:
    void newConnectionSlot();
    void tcpReadyReadSlot();
    void tcpDisconnectedSlot();
    void pseudoTerminalReceivedSlot(QByteArray bytes);
    void sendChunkSlot();
    void tcpBytesWrittenSlot(qint64 bytes);

private:
    enum Host {
        NoHost,
        TcpHost,
        PseudoTerminalHost,
    };

    // Output not yet written to the host. User data keeps what it carries
    // and its stuffing, so a piece cut short knows the user bytes it took.
    struct Piece
    {
        QByteArray bytes;
        QByteArray userData;
        PlusStuffer stuffing;
        int written;
        qint64 tcpStart; // offset of its first byte in the TCP client's output
    };

    void queue(const Piece& piece);
    // Writes up to `maxBytes` of the first piece.
    void writeFirst(int maxBytes);
    // `outputDelivered`: everything handed to the old host reaches it (a
    // link closed by us is flushed first); otherwise only what its socket
    // reported written counts.
    void setHost(Host newHost, bool outputDelivered = true);
    QByteArray takeUndelivered(bool outputDelivered);
    // Wire bytes of `piece` its host has.
    int deliveredOf(const Piece& piece, bool outputDelivered) const;
    // How many of `bytes` the TCP host may have before its cut.
    qint64 allowedToTcp(qint64 bytes) const;
    void cutTcpHost(const char* why);

    QTcpServer server;
    QPointer<QTcpSocket> client;
    PseudoTerminal* pseudoTerminal;
    Host host;
    qint64 cutAfterBytes;
    const bool cutEveryClient;
    qint64 bytesToTcp; // to the current TCP client
    bool lastToTcpWasPlus;
    bool chunky;
    QRandomGenerator& random;
    QList<Piece> pieces;
    // User data handed to the TCP client's socket and not yet reported
    // written by it: a client that goes away takes it only if it was written.
    QList<Piece> unconfirmedPieces;
    qint64 tcpOffset;
    qint64 tcpConfirmed;
    PlusStuffer hostStuffer;
    QTimer chunkTimer;
};

#endif
