#ifndef TCPLISTENCONNECTION_H
#define TCPLISTENCONNECTION_H

#include "AbstractConnection.h"

class QTcpServer;
class QTcpSocket;

// TCP server link for a modem (or gateway) that connects to the workstation:
// listens on all local IPv4 addresses at the port of "address:port" and
// serves one client at a time. The link counts as up from the first client on.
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
    QTcpServer* server;
    QTcpSocket* client;
};

#endif
