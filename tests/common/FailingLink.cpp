/*
 * Builds a connection meant to fail in one chosen way and keeps it in link, along with the local
 * server, filled listener queue or pseudo terminal it needs. start returns an empty string once
 * the failing link is ready, else what could not be set up.
 */
#include "FailingLink.h"

#include "SSHConnection.h"
#include "SerialConnection.h"
#include "TcpConnection.h"

#include <QSignalSpy>

FailingLink::FailingLink() = default;
FailingLink::~FailingLink() = default;

QString FailingLink::start(Kind kind)
{
    switch (kind) {
    case SilentSshPeer:
        if (!silent.listen(QHostAddress::LocalHost))
            return "cannot listen";
        link.reset(new SSHConnection(QString("oxa:pw@127.0.0.1:%1").arg(silent.serverPort())));
        return QString();
    case RefusedTcp: {
        // The server closes when this block ends, so its port then refuses connections.
        QTcpServer closed;
        if (!closed.listen(QHostAddress::LocalHost))
            return "cannot listen";
        link.reset(new TcpConnection(QString("127.0.0.1:%1").arg(closed.serverPort())));
        return QString();
    }
    case UnansweredTcp:
        if (!backlog.start())
            return "cannot fill a listener's queue";
        link.reset(new TcpConnection(QString("127.0.0.1:%1").arg(backlog.port())));
        return QString();
    case VanishedSerial: {
        const QString device = dir.path() + "/ttyGone";
        if (!pty.start(device))
            return "socat did not start";
        link.reset(new SerialConnection(device));
        // The spy exists before open, so the disconnect caused by stopping the pseudo terminal
        // cannot be missed.
        QSignalSpy down(link.get(), &AbstractConnection::disconnected);
        if (!link->open())
            return "the serial device did not open";
        pty.stop();
        return down.wait(3000) ? QString() : "the device's end was not noticed";
    }
    }
    return "unknown kind";
}
