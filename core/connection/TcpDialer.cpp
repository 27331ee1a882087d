/*
 * Connects to a TCP peer in two asynchronous steps: a toolkit host lookup, then a non-blocking
 * connect whose completion is seen when a write notifier fires. The lookup id, the descriptor and
 * the notifier are the state that cancel() and closeSocket() clear, so a new dial() or the
 * destructor ends any earlier attempt. Success emits connected() and keeps the socket until
 * takeSocket(). Every failure goes through fail(), which closes the socket before emitting
 * failed().
 */
#include "TcpDialer.h"

#include "ConnectionLog.h"

#include <QHostInfo>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

TcpDialer::TcpDialer(QObject* parent)
    : QObject(parent)
{
}

TcpDialer::~TcpDialer()
{
    cancel();
}

void TcpDialer::dial(const QString& host, quint16 port)
{
    cancel();
    this->port = port;
    lookupId = QHostInfo::lookupHost(host, this, &TcpDialer::lookedUp);
}

void TcpDialer::cancel()
{
    if (lookupId >= 0)
        QHostInfo::abortHostLookup(lookupId);
    lookupId = -1;
    closeSocket();
}

int TcpDialer::takeSocket()
{
    // The notifier goes before the descriptor is handed out, so it can no longer fire on a socket
    // the caller now owns.
    delete writable;
    writable = nullptr;
    const int taken = socket;
    socket = -1;
    return taken;
}

void TcpDialer::lookedUp(const QHostInfo& info)
{
    // The lookup has ended, so a later cancel() must not try to abort it.
    lookupId = -1;
    // The first IPv4 address, as the other transports listen and connect on IPv4.
    QHostAddress address;
    for (const QHostAddress& candidate : info.addresses())
        if (candidate.protocol() == QAbstractSocket::IPv4Protocol) {
            address = candidate;
            break;
        }
    if (info.error() != QHostInfo::NoError || address.isNull()) {
        fail(AbstractConnection::Failure::HostNotFound, "host not found");
        return;
    }
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    // Port and address must be in network byte order; toIPv4Address() gives host order, hence
    // htonl.
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = htonl(address.toIPv4Address());
    socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        fail(AbstractConnection::Failure::Other, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // A non-blocking connect normally returns EINPROGRESS. Any other errno is a failure handed
    // straight to finish().
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0 || errno == EINPROGRESS) {
        // Also when already connected: the outcome always comes from the event loop.
        writable = new QSocketNotifier(socket, QSocketNotifier::Write, this);
        connect(writable, &QSocketNotifier::activated, this, &TcpDialer::connectCheck);
        return;
    }
    finish(errno);
}

void TcpDialer::connectCheck()
{
    int error = 0;
    socklen_t length = sizeof error;
    // Once the socket is writable, SO_ERROR holds the connect's result, with 0 for connected. If
    // the query itself fails, its errno is used instead.
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    finish(error);
}

void TcpDialer::finish(int error)
{
    if (error == 0) {
        // A connected socket stays writable, so the notifier must go or connectCheck() would run
        // again.
        delete writable;
        writable = nullptr;
        emit connected();
        return;
    }
    qCDebug(lcConnection) << "Connect failed:" << std::strerror(error);
    if (error == ECONNREFUSED)
        fail(AbstractConnection::Failure::Refused, "connection refused");
    else if (error == ETIMEDOUT)
        fail(AbstractConnection::Failure::TimedOut, "timed out");
    else
        fail(AbstractConnection::Failure::Other, QString::fromLocal8Bit(std::strerror(error)));
}

void TcpDialer::fail(AbstractConnection::Failure kind, const QString& reason)
{
    closeSocket();
    emit failed(kind, reason);
}

void TcpDialer::closeSocket()
{
    delete writable;
    writable = nullptr;
    if (socket >= 0)
        ::close(socket);
    socket = -1;
}
