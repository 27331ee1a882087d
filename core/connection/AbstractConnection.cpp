/*
 * Implements the behaviour every transport shares. A transport calls the protected slots
 * readyReadSlot(), connectedSlot() and disconnectedSlot(), which keep m_connected, the data-driven
 * active flag and the poll timer in step and emit the public signals. Both write() and writeLine()
 * pass through send(), which calls the transport's writeNative() and reports what it took on
 * sent(). poll() runs every ten seconds while the link is up and makes the link inactive once no
 * data came within one interval.
 */
#include "AbstractConnection.h"

#include "ConnectionLog.h"

#include <QAbstractSocket>
#include <QRegExp>

#include <chrono>

namespace {
constexpr int PollIntervalMs = 10000;
}

AbstractConnection::AbstractConnection(const QString& address)
    : QObject(nullptr)
    , m_address(address)
    , lineEnd(QChar(10))
    , m_connected(false)
    , active(false)
    , pollEnabled(true)
    , lastActivity(-1)
{
    // The same interval, in whole seconds, is the quiet time poll() allows before deactivating.
    pollTimer.setInterval(PollIntervalMs);
    connect(&pollTimer, &QTimer::timeout, this, &AbstractConnection::poll);
}

qint64 AbstractConnection::write(const QByteArray& data)
{
    return send(data);
}

QByteArray AbstractConnection::takeReceived()
{
    const QByteArray bytes = readAll();
    if (!bytes.isEmpty())
        emit received(bytes);
    return bytes;
}

qint64 AbstractConnection::send(const QByteArray& data)
{
    const qint64 n = writeNative(data);
    // Only the accepted prefix is reported: with 3000 bytes handed in and 1024 taken, sent() gets
    // the first 1024; nothing is emitted for 0 or -1.
    if (n > 0)
        emit sent(n >= data.size() ? data : data.left(int(n)));
    return n;
}

bool AbstractConnection::isConnected() const
{
    return m_connected;
}

bool AbstractConnection::isActive() const
{
    return active;
}

void AbstractConnection::setPollEnabled(bool enabled)
{
    pollEnabled = enabled;
}

QString AbstractConnection::interfaceName() const
{
    return m_interfaceName;
}

QString AbstractConnection::address() const
{
    return m_address;
}

QString AbstractConnection::displayAddress() const
{
    return m_address;
}

AbstractConnection::Failure AbstractConnection::lastFailure() const
{
    return m_failure;
}

QString AbstractConnection::failureText() const
{
    return m_failureText;
}

bool AbstractConnection::failureNeedsUser() const
{
    return m_failure == Failure::AuthenticationFailed || m_failure == Failure::HostKeyChanged
        || m_failure == Failure::InvalidAddress;
}

void AbstractConnection::setFailure(Failure kind, const QString& text)
{
    m_failure = kind;
    m_failureText = text;
}

bool AbstractConnection::isPassive() const
{
    return false;
}

void AbstractConnection::close()
{
}

qint64 AbstractConnection::writeLine(const QString& line)
{
    QByteArray bytes = line.toLatin1();
    // The line ending comes after the text; characters outside Latin-1 do not keep their value in
    // the bytes sent.
    bytes.append(QString(lineEnd).toLatin1());
    qCDebug(lcConnectionTrace) << "writeLine=" << bytes.toHex();
    return send(bytes);
}

bool AbstractConnection::sendBreak(int)
{
    return true;
}

void AbstractConnection::poll()
{
    if (!pollEnabled || isPassive() || !active)
        return;
    qCDebug(lcConnection) << "Polling connection";
    // Truncated to whole seconds: data 10.9 s ago gives 10, which is still within the 10 s
    // interval; 11 s deactivates. Before any data, lastActivity is -1 and the link goes inactive
    // at the first check.
    const qint64 quietSeconds = (monotonicMs() - lastActivity) / 1000;
    if (lastActivity >= 0 && quietSeconds <= pollTimer.interval() / 1000)
        return;
    qCDebug(lcConnection) << Q_FUNC_INFO << "Deactivated";
    active = false;
    emit deactivated();
}

void AbstractConnection::readyReadSlot()
{
    // Each arrival restarts the quiet time that poll() measures.
    lastActivity = monotonicMs();
    if (!active) {
        qCDebug(lcConnection) << "Activated";
        active = true;
        emit activated();
    }
    emit readyRead();
}

void AbstractConnection::connectedSlot()
{
    qCDebug(lcConnection) << Q_FUNC_INFO;
    pollTimer.start();
    m_connected = true;
    // A link that comes up forgets the reason for its last failure.
    setFailure(Failure::None, QString());
    emit connected();
    setStatus("Connected to " + displayAddress());
}

void AbstractConnection::disconnectedSlot()
{
    qCDebug(lcConnection) << Q_FUNC_INFO;
    pollTimer.stop();
    if (active) {
        qCDebug(lcConnection) << Q_FUNC_INFO << "Deactivated";
        active = false;
        emit deactivated();
    }
    m_connected = false;
    emit disconnected();
    // For "user@host:22" this names "host".
    setStatus("Disconnected from " + hostName());
}

QString AbstractConnection::hostName() const
{
    QString host = m_address;
    // Greedy: removes everything up to the last "@", so "a@b@h:1" keeps "h:1" before the next
    // step.
    host.replace(QRegExp(".*@"), QString());
    host.replace(QRegExp(":.*"), QString());
    return host;
}

void AbstractConnection::setError(const QString& text)
{
    qCDebug(lcConnection) << "Error: Connection: " << text;
    emit error(text);
}

void AbstractConnection::setStatus(const QString& text)
{
    qCDebug(lcConnection) << "Status: Connection: " << text;
    emit status(text);
}

qint64 AbstractConnection::writeToSocket(QAbstractSocket& socket, const QByteArray& data)
{
    // Only reported: the write below is still attempted.
    if (socket.state() != QAbstractSocket::ConnectedState)
        setError("Can't write: internal error");
    const qint64 written = socket.write(data);
    if (written == -1) {
        setError("DataStream error");
        return -1;
    }
    // Flushing a socket that is still connecting makes it give up the
    // connect; the bytes go out once the link is up.
    if (socket.state() == QAbstractSocket::ConnectedState)
        socket.flush();
    return written;
}

qint64 AbstractConnection::monotonicMs()
{
    using namespace std::chrono;
    // Counts from an arbitrary start, so only differences between two calls mean anything.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
