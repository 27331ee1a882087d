#include "SSHConnection.h"

#include "ConnectionLog.h"
#include "TcpDialer.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <libssh/libssh.h>

#include <cstdio>
#include <poll.h>

namespace {
constexpr int ChannelPollMs = 100;
constexpr int ReadChunk = 1024;
constexpr int KeepAlivePolls = 10; // one keep-alive a second between commands
// Long enough for a key exchange over a slow link, short enough that a dead
// host gives the window back soon.
constexpr long ConnectTimeoutSeconds = 10;
constexpr char EndOfTransmission = 4;

void toStandardError(const char* text)
{
    std::fputs(text, stderr);
}

ssh_session newSession()
{
    ssh_session session = ssh_new();
    // The library finds its folder (known hosts, client configuration) through
    // the password database; following HOME instead keeps it where the rest of
    // the program looks for the user's files and lets a test run in its own.
    const QByteArray sshDir = QFile::encodeName(QDir::homePath() + "/.ssh");
    ssh_options_set(session, SSH_OPTIONS_SSH_DIR, sshDir.constData());
    return session;
}
}

SSHConnection::SSHConnection(const QString& address)
    : AbstractConnection(address)
    , session(newSession())
    , channel(nullptr)
    , idlePolls(0)
    , connectTimeoutSeconds(ConnectTimeoutSeconds)
    , dialer(new TcpDialer(this))
{
    m_interfaceName = "ssh";
    channelTimer.setInterval(ChannelPollMs);
    connect(&channelTimer, &QTimer::timeout, this, &SSHConnection::poll);
    stepDeadline.setSingleShot(true);
    connect(&stepDeadline, &QTimer::timeout, this, &SSHConnection::stepTimedOut);
    connect(dialer, &TcpDialer::connected, this, &SSHConnection::dialed);
    connect(dialer, &TcpDialer::failed, this, [this](Failure kind, const QString& reason) {
        qCDebug(lcConnection) << "Error connecting to localhost: " << reason;
        failSetup(kind, reason);
    });
}

SSHConnection::~SSHConnection()
{
    qCDebug(lcConnection) << "SSHConnection destructor";
    stopSetup();
    dropSocketWatch();
    releaseChannel();
    ssh_disconnect(session);
    ssh_free(session);
}

// The event loop is the only thing that waits, so a server that never answers
// holds no window: a worker thread would do the same, but it would have to
// share the session with the reader and writer of the GUI thread, and its
// blocked call could be neither cancelled by close() nor outlived safely.
bool SSHConnection::open()
{
    SshAddress parsed;
    // A port the library refuses would leave its default in place and connect
    // to a port nobody asked for.
    if (!parsed.parse(m_address)) {
        setFailure(Failure::InvalidAddress, "invalid address");
        setError("Wrong address");
        return false;
    }
    if (step != Step::Closed) {
        channelTimer.stop();
        stopSetup();
        renewSession();
    }
    target = parsed;
    const QByteArray user = target.user.toLatin1();
    const QByteArray host = target.host.toLatin1();
    const int port = target.port;
    ssh_options_set(session, SSH_OPTIONS_USER, user.constData());
    ssh_options_set(session, SSH_OPTIONS_HOST, host.constData());
    ssh_options_set(session, SSH_OPTIONS_PORT, &port);

    acceptedFingerprint.clear();
    step = Step::Dialing;
    stepDeadline.start(int(connectTimeoutSeconds * 1000));
    dialer->dial(target.host, target.port);
    setStatus("Connecting to " + displayAddress());
    return true;
}

void SSHConnection::dialed()
{
    socket_t fd = dialer->takeSocket();
    // The session owns the socket from here on and closes it when it ends.
    ssh_options_set(session, SSH_OPTIONS_FD, &fd);
    ssh_set_blocking(session, 0);
    readable = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    writable = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    writable->setEnabled(false);
    connect(readable, &QSocketNotifier::activated, this, &SSHConnection::advance);
    connect(writable, &QSocketNotifier::activated, this, &SSHConnection::advance);
    step = Step::KeyExchange;
    stepDeadline.start();
    advance();
}

void SSHConnection::advance()
{
    if (step == Step::Linked)
        return advanceCommand();
    if (step == Step::KeyExchange) {
        const int result = ssh_connect(session);
        if (result == SSH_AGAIN)
            return waitForSocket();
        if (result != SSH_OK) {
            const QString reason = QString::fromLocal8Bit(ssh_get_error(session));
            qCDebug(lcConnection) << "Error connecting to localhost: " << reason;
            return failSetup(Failure::Other, reason);
        }
        qCDebug(lcConnection) << "Connected!";
        if (!verifyHost())
            return failSetup(lastFailure(), failureText());
        qCDebug(lcConnection) << "Verified!";
        step = Step::Authenticating;
        stepDeadline.start();
    }
    if (step == Step::Authenticating) {
        const QByteArray password = target.password.toLatin1();
        const int result = ssh_userauth_password(session, nullptr, password.constData());
        if (result == SSH_AUTH_AGAIN)
            return waitForSocket();
        if (result == SSH_AUTH_ERROR) {
            const QString reason = QString::fromLocal8Bit(ssh_get_error(session));
            qCDebug(lcConnection) << "Authentication failed:" << reason;
            return failSetup(Failure::Other, reason);
        }
        if (result != SSH_AUTH_SUCCESS) {
            qCDebug(lcConnection) << "Authentication failed";
            qCDebug(lcConnection) << "user=" << target.user;
            setError("SSH authentication failed: the server refused user \"" + target.user + "\" with this password");
            return failSetup(Failure::AuthenticationFailed, "SSH authentication failed");
        }
        qCDebug(lcConnection) << "Authenticated!";
        linkUp();
    }
}

// Output the library could not hand to the socket at once waits for the
// socket to take it; answers come by the read notifier.
void SSHConnection::waitForSocket()
{
    readable->setEnabled(true);
    writable->setEnabled(ssh_get_poll_flags(session) & SSH_WRITE_PENDING);
}

// While no step waits for the server, the channel reader's ticks read it.
void SSHConnection::stopWaiting()
{
    stepDeadline.stop();
    readable->setEnabled(false);
    writable->setEnabled(false);
}

void SSHConnection::dropSocketWatch()
{
    // Possibly from inside their own signal.
    for (QSocketNotifier* notifier : { readable, writable })
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    readable = nullptr;
    writable = nullptr;
}

void SSHConnection::stepTimedOut()
{
    if (step == Step::Linked) {
        qCDebug(lcConnection) << (command == Command::Opening ? "Error while opening ssh channel"
                                                              : "Error while executing a command");
        linkLost();
        return;
    }
    qCDebug(lcConnection) << "Error connecting to localhost: " << "no answer within" << connectTimeoutSeconds << "s";
    failSetup(Failure::TimedOut, "timed out");
}

void SSHConnection::failSetup(Failure kind, const QString& reason)
{
    setFailure(kind, reason);
    stopSetup();
    // Does not keep a half-opened login waiting on the server.
    renewSession();
    emit connectionFailed();
}

void SSHConnection::stopSetup()
{
    dialer->cancel();
    stepDeadline.stop();
    step = Step::Closed;
}

void SSHConnection::linkUp()
{
    stopWaiting();
    step = Step::Linked;
    channelTimer.start();
    connectedSlot();
    // After the connected status, so that it is the one left in the window.
    if (!acceptedFingerprint.isEmpty())
        setStatus("Connected to " + displayAddress() + "; its new host key " + acceptedFingerprint
                  + " was accepted and remembered");
}

// The generic reduction of the address would name another field, the password
// among them, when the password holds "@" or ":".
QString SSHConnection::hostName() const
{
    SshAddress a;
    return a.parse(m_address) ? a.host : AbstractConnection::hostName();
}

// The password never shows; an address that does not take apart cannot say
// which part it is, so nothing of it shows.
QString SSHConnection::displayAddress() const
{
    SshAddress a;
    return a.parse(m_address) ? a.user + ":***@" + a.host + ":" + QString::number(a.port) : QString("***");
}

// A session that has been disconnected cannot log in again (the library's
// connect then runs into its time-out), so each link starts on a fresh one.
void SSHConnection::renewSession()
{
    // The socket goes with the session.
    dropSocketWatch();
    // Freeing the session frees its channels too; ours must not outlive it.
    releaseChannel();
    ssh_disconnect(session);
    ssh_free(session);
    session = newSession();
}

// Unknown hosts are trusted on first use, remembered and named in the window;
// a key that differs from the remembered one is refused. Nobody is asked.
bool SSHConnection::verifyHost()
{
    ssh_known_hosts_e state = ssh_session_is_known_server(session);
    // The library reports a missing file as an unknown host.
    if (state == SSH_KNOWN_HOSTS_UNKNOWN && !knownHostsFileExists())
        state = SSH_KNOWN_HOSTS_NOT_FOUND;
    if (state == SSH_KNOWN_HOSTS_ERROR) {
        toStandardError(ssh_get_error(session));
        toStandardError("\n");
        setFailure(Failure::Other, "host key check failed");
        return false;
    }
    ssh_key key = nullptr;
    unsigned char* hash = nullptr;
    size_t hashLength = 0;
    const bool hashed = ssh_get_server_publickey(session, &key) == SSH_OK
        && ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLength) == 0;
    ssh_key_free(key);
    if (!hashed) {
        setFailure(Failure::Other, "host key check failed");
        return false;
    }
    char* printed = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hashLength);
    const QString fingerprint = QString::fromLatin1(printed);
    ssh_string_free_char(printed);
    ssh_clean_pubkey_hash(&hash);

    switch (state) {
    case SSH_KNOWN_HOSTS_OK:
        return true;
    case SSH_KNOWN_HOSTS_NOT_FOUND:
        toStandardError("Could not find known host file. If you accept the host key here,\n");
        toStandardError("the file will be automatically created.\n");
        [[fallthrough]];
    case SSH_KNOWN_HOSTS_UNKNOWN:
        qCDebug(lcConnection) << "The server is unknown, writing key on disk";
        ssh_session_update_known_hosts(session);
        acceptedFingerprint = fingerprint;
        return true;
    case SSH_KNOWN_HOSTS_CHANGED:
        toStandardError("Host key for server changed : server's one is now :\n");
        std::fprintf(stderr, "Public key hash: %s\n", qPrintable(fingerprint));
        toStandardError("For security reason, connection will be stopped\n");
        break;
    case SSH_KNOWN_HOSTS_OTHER:
        toStandardError("The host key for this server was not found but an other type of key exists.\n");
        toStandardError("An attacker might change the default server key to confuse your client"
                        "into thinking the key does not exist\n"
                        "We advise you to rerun the client with -d or -r for more safety.\n");
        break;
    case SSH_KNOWN_HOSTS_ERROR:
        break;
    }
    setError("Host key of " + target.host + " changed (it now shows " + fingerprint
             + "): connection refused until the old key is removed from the known hosts file");
    setFailure(Failure::HostKeyChanged, "host key changed");
    return false;
}

bool SSHConnection::knownHostsFileExists() const
{
    char* path = nullptr;
    if (ssh_options_get(session, SSH_OPTIONS_KNOWNHOSTS, &path) != SSH_OK)
        return false;
    const bool exists = QFile::exists(QFile::decodeName(path));
    ssh_string_free_char(path);
    return exists;
}

void SSHConnection::close()
{
    qCDebug(lcConnection) << "Closing ssh";
    channelTimer.stop();
    stopSetup();
    renewSession();
    disconnectedSlot();
}

qint64 SSHConnection::writeNative(const QByteArray& data)
{
    return channel ? feedCommand(data) : startCommand(data);
}

// The write is taken at once; the channel is opened and the command started
// from the event loop, and what is written meanwhile is its input.
qint64 SSHConnection::startCommand(const QByteArray& commandLine)
{
    if (step != Step::Linked)
        return -1;
    qCDebug(lcConnection) << "Creating a new channel";
    channel = ssh_channel_new(session);
    if (!channel)
        return -1;
    // constData() ends the command line at the first zero byte.
    commandText = QByteArray(commandLine.constData());
    commandSize = commandLine.size();
    command = Command::Opening;
    stepDeadline.start();
    advanceCommand();
    return commandLine.size();
}

void SSHConnection::advanceCommand()
{
    if (command == Command::Opening) {
        const int result = ssh_channel_open_session(channel);
        if (result == SSH_AGAIN)
            return waitForSocket();
        if (result != SSH_OK) {
            qCDebug(lcConnection) << "Error while opening ssh channel";
            return commandFailed();
        }
        command = Command::Executing;
    }
    if (command == Command::Executing) {
        const int result = ssh_channel_request_exec(channel, commandText.constData());
        if (result == SSH_AGAIN)
            return waitForSocket();
        if (result != SSH_OK) {
            qCDebug(lcConnection) << "Error while executing a command";
            return commandFailed();
        }
        stopWaiting();
        command = Command::Running;
        emit bytesWritten(commandSize);
        const QByteArray input = queuedInput;
        queuedInput.clear();
        if (!input.isEmpty() || inputEndQueued)
            writeInput(input, inputEndQueued);
    }
}

// The channel stays, so that later writes fail instead of starting the
// input as a command line.
void SSHConnection::commandFailed()
{
    stopWaiting();
    command = Command::Failed;
    queuedInput.clear();
    setError("The remote command could not be started on " + hostName());
}

qint64 SSHConnection::feedCommand(const QByteArray& data)
{
    qCDebug(lcConnection) << "Using an existing channel";
    pendingWrite = data;
    const bool endOfInput = pendingWrite.endsWith(EndOfTransmission);
    if (endOfInput)
        pendingWrite.chop(1);
    if (command == Command::Opening || command == Command::Executing) {
        queuedInput += pendingWrite;
        inputEndQueued = inputEndQueued || endOfInput;
        return pendingWrite.size();
    }
    return writeInput(pendingWrite, endOfInput);
}

int SSHConnection::writeInput(const QByteArray& input, bool endOfInput)
{
    const int written = ssh_channel_write(channel, input.constData(), static_cast<uint32_t>(input.size()));
    if (written > 0)
        emit bytesWritten(written);
    if (endOfInput)
        ssh_channel_send_eof(channel);
    return written;
}

QByteArray SSHConnection::readAll()
{
    QByteArray data;
    data.swap(receiveBuffer);
    return data;
}

qint64 SSHConnection::bytesAvailable()
{
    return receiveBuffer.size();
}

bool SSHConnection::waitForReadyRead(int)
{
    return false;
}

bool SSHConnection::waitForConnected(int)
{
    return false;
}

void SSHConnection::poll()
{
    if (!channel) {
        checkIdleLink();
        return;
    }
    // Nothing to read before the command runs, nor after it failed to start.
    if (command != Command::Running)
        return;
    qCDebug(lcConnection) << "poll";
    if (ssh_channel_is_eof(channel)) {
        qCDebug(lcConnection) << "EOF!";
        ssh_channel_send_eof(channel);
        releaseChannel();
        emit eof();
        return;
    }
    char out[ReadChunk];
    char err[ReadChunk];
    QByteArray errGathered;
    int outCount = 0;
    int errCount = 0;
    for (;;) {
        outCount = readNonBlocking(out, false);
        errCount = readNonBlocking(err, true);
        if (outCount <= 0 && errCount <= 0)
            break;
        if (outCount > 0)
            receiveBuffer.append(out, outCount);
        if (errCount > 0) {
            receiveBuffer.append(err, errCount);
            errGathered.append(err, errCount);
        }
        qCDebug(lcConnection) << "STDERR=" << errGathered.left(8).toHex() << " (" << errGathered.size() << ")";
    }
    if (outCount != 0 || errCount != 0) {
        qCDebug(lcConnection) << "ERROR";
        if (!ssh_is_connected(session))
            linkLost();
    } else {
        emit readyRead();
    }
}

void SSHConnection::checkIdleLink()
{
    if (peerClosed()) {
        linkLost();
        return;
    }
    if (++idlePolls < KeepAlivePolls)
        return;
    idlePolls = 0;
    // A write into a link the peer has left fails, and the session knows it
    // is no longer connected from then on.
    if (ssh_send_ignore(session, "") != SSH_OK || !ssh_is_connected(session))
        linkLost();
}

// The server's end closing shows on the socket at once, whether or not the
// library has read that far.
bool SSHConnection::peerClosed() const
{
    const socket_t fd = ssh_get_fd(session);
    if (fd == SSH_INVALID_SOCKET)
        return true;
    pollfd check { fd, POLLRDHUP, 0 };
    return ::poll(&check, 1, 0) > 0 && (check.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

void SSHConnection::linkLost()
{
    setFailure(Failure::Other, "connection lost");
    setError("Lost SSH link to " + hostName() + ": " + QString::fromLocal8Bit(ssh_get_error(session)));
    channelTimer.stop();
    step = Step::Closed;
    renewSession();
    disconnectedSlot();
}

int SSHConnection::readNonBlocking(char* buffer, bool standardError)
{
    const int count = ssh_channel_read_nonblocking(channel, buffer, ReadChunk, standardError ? 1 : 0);
    // Once the output has ended the library says so instead of reading
    // nothing; that is no read error, and the end is taken up at the next tick.
    return count == SSH_EOF ? 0 : count;
}

void SSHConnection::releaseChannel()
{
    command = Command::None;
    queuedInput.clear();
    inputEndQueued = false;
    if (!channel)
        return;
    if (step == Step::Linked && readable)
        stopWaiting();
    if (ssh_channel_is_open(channel))
        ssh_channel_close(channel);
    ssh_channel_free(channel);
    channel = nullptr;
}
