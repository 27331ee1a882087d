#ifndef SSHCONNECTION_H
#define SSHCONNECTION_H

#include "AbstractConnection.h"
#include "SshAddress.h"

#include <QByteArray>
#include <QTimer>

// The SSH library stays a private dependency of the core: its handle types are
// only named here, never defined.
struct ssh_session_struct;
struct ssh_channel_struct;
class QSocketNotifier;
class TcpDialer;

// Runs commands on a remote host, address "user:password@host:port". The first
// write after the link comes up (or after the previous command ended) is the
// remote command line; later writes feed its standard input, a trailing byte 4
// closes it. Standard output, then standard error, come back as received data.
//
// open() only starts the link: connecting, the key exchange and the login run
// from the event loop, each step bounded by the time-out, and end in
// connected() or connectionFailed(). A command starts the same way once its
// line is written. A silent server thus costs the windows nothing, whereas
// waiting in open() froze them for the whole time-out.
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
    enum class Step { Closed, Dialing, KeyExchange, Authenticating, Linked };
    enum class Command { None, Opening, Executing, Running, Failed };

    void dialed();
    // Runs the current set-up step as far as the server's answers allow.
    void advance();
    void waitForSocket();
    void stopWaiting();
    void dropSocketWatch();
    void stepTimedOut();
    void failSetup(Failure kind, const QString& reason);
    void stopSetup();
    void linkUp();
    void renewSession();
    bool verifyHost();
    bool knownHostsFileExists() const;
    qint64 startCommand(const QByteArray& commandLine);
    void advanceCommand();
    void commandFailed();
    qint64 feedCommand(const QByteArray& data);
    int writeInput(const QByteArray& input, bool endOfInput);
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
    // Bounds each step of the set-up, and the start of each command.
    long connectTimeoutSeconds;
    Step step = Step::Closed;
    SshAddress target;
    TcpDialer* dialer;
    QTimer stepDeadline;
    QSocketNotifier* readable = nullptr;
    QSocketNotifier* writable = nullptr;
    // A host key first met while setting up this link: said in the window once
    // the link is up, so that the user can compare it.
    QString acceptedFingerprint;
    Command command = Command::None;
    QByteArray commandText;
    qint64 commandSize = 0;
    // Input written while the command is being started.
    QByteArray queuedInput;
    bool inputEndQueued = false;
};

#endif
