#ifndef TCPLISTENCONNECTION_H
#define TCPLISTENCONNECTION_H

#include "AbstractConnection.h"

class QTcpServer;
class QTcpSocket;

// TCP server link for a modem (or gateway) that connects to the workstation:
// listens at "address:port" (all local IPv4 addresses for an empty address or
// 0.0.0.0) and serves one client at a time. A client that connects while one
// is served replaces it, or with ":single" after the port is refused. The link
// counts as up from the first client on.
class TcpListenConnection : public AbstractConnection
{
    Q_OBJECT

public:
    explicit TcpListenConnection(const QString& address);
    ~TcpListenConnection() override;

public slots:
    bool open() override;
    void close() override;
    qint64 writeNative(const QByteArray& data) override;
    QByteArray readAll() override;
    qint64 bytesAvailable() override;
    bool waitForReadyRead(int msecs) override;
    bool waitForConnected(int msecs) override;

private slots:
    void disconnectClientSlot();
    void newConnectionSlot();

private:
    void sayWaiting();
    void letGo(QTcpSocket* socket);
    static QString peerName(const QTcpSocket* socket);

    QTcpServer* server;
    QTcpSocket* client;
    bool singlePeer = false;
};

#endif
