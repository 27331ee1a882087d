#ifndef TCPCONNECTION_H
#define TCPCONNECTION_H

#include "AbstractConnection.h"

#include <QAbstractSocket>

class QTcpSocket;
class QTimer;

// TCP client link to a modem's data port, address "host:port".
class TcpConnection : public AbstractConnection
{
    Q_OBJECT

public:
    explicit TcpConnection(const QString& address);
    ~TcpConnection() override;

public slots:
    bool open() override;
    void close() override;
    qint64 writeNative(const QByteArray& data) override;
    QByteArray readAll() override;
    qint64 bytesAvailable() override;
    bool waitForReadyRead(int msecs) override;
    bool waitForConnected(int msecs) override;

private slots:
    void connectionFailedSlot();
    // Keeps why the socket failed, in words, for the check that follows.
    void socketErrorSlot(QAbstractSocket::SocketError error);

private:
    QTcpSocket* socket;
    // One check per open(): a close cancels it, so a check left from an
    // earlier open() never judges a later link.
    QTimer* connectCheck;
    // Why the socket of the current open() failed, told at its check: until
    // then the last failure stays what the window shows.
    Failure attemptFailure = Failure::None;
    QString attemptFailureText;
};

#endif
