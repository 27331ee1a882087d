#ifndef SSHCONNECTION_H
#define SSHCONNECTION_H

#include "AbstractConnection.h"

#include <QByteArray>
#include <QStringList>
#include <QTimer>

// The SSH library stays a private dependency of the core: its handle types are
// only named here, never defined.
struct ssh_session_struct;
struct ssh_channel_struct;

// Runs commands on a remote host, address "user:password@host:port". The first
// write after the link comes up (or after the previous command ended) is the
// remote command line; later writes feed its standard input, a trailing byte 4
// closes it. Standard output, then standard error, come back as received data.
class SSHConnection : public AbstractConnection
{
    Q_OBJECT
    friend class ConnectionTestAccess;

public:
    explicit SSHConnection(const QString& address);
    ~SSHConnection() override;

public slots:
    bool open() override;
    void close() override;
    qint64 writeNative(const QByteArray& data) override;
    QByteArray readAll() override;
    qint64 bytesAvailable() override;
    bool waitForReadyRead(int msecs) override;
    bool waitForConnected(int msecs) override;
    QString displayAddress() const override;

private slots:
    // The channel reader; distinct from the base class's inactivity check.
    void poll();

protected:
    QString hostName() const override;

private:
    QStringList addressFields() const;
    bool failOpen();
    void renewSession();
    bool verifyHost();
    bool knownHostsFileExists() const;
    qint64 startCommand(const QByteArray& commandLine);
    qint64 feedCommand(const QByteArray& data);
    int readNonBlocking(char* buffer, bool standardError);
    void releaseChannel();
    // Between commands nothing is read, so a dead server or a cut link would
    // only show at the next write: the socket is looked at every tick, and a
    // keep-alive once a second finds what the socket does not show.
    void checkIdleLink();
    bool peerClosed() const;
    void linkLost();

    ssh_session_struct* session;
    ssh_channel_struct* channel;
    QByteArray pendingWrite;
    QByteArray receiveBuffer;
    QTimer channelTimer;
    int idlePolls;
    // Bounds each blocking step of open(), so a dead host cannot freeze the
    // event loop for the system's TCP time-out.
    long connectTimeoutSeconds;
};

#endif
