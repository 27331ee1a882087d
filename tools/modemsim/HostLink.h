#ifndef HOSTLINK_H
#define HOSTLINK_H

#include <QByteArray>
#include <QHostAddress>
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
    // `cutAfterBytes` < 0: never cut; otherwise the first TCP client is
    // dropped once that many bytes went to it.
    HostLink(qint64 cutAfterBytes, bool chunky, QRandomGenerator& random, QObject* parent);

    bool listen(const QHostAddress& address, quint16 port);
    QString tcpAddress() const;
    bool openPseudoTerminal();
    QString pseudoTerminalPath() const;
    bool hasHost() const;
    void send(const QByteArray& bytes);

signals:
    void received(QByteArray bytes);
    // Another host took over: whatever the previous one left half-way is void.
    void hostChanged();

private slots:
    void newConnectionSlot();
    void tcpReadyReadSlot();
    void tcpDisconnectedSlot();
    void pseudoTerminalReceivedSlot(QByteArray bytes);
    void sendChunkSlot();

private:
    enum Host {
        NoHost,
        TcpHost,
        PseudoTerminalHost,
    };

    void setHost(Host newHost);
    void writeToHost(const QByteArray& bytes);
    void writeToTcp(const QByteArray& bytes);

    QTcpServer server;
    QPointer<QTcpSocket> client;
    PseudoTerminal* pseudoTerminal;
    Host host;
    qint64 cutAfterBytes;
    qint64 bytesToTcp;
    bool chunky;
    QRandomGenerator& random;
    QByteArray chunkQueue;
    QTimer chunkTimer;
};

#endif
