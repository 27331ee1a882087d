#ifndef FAILINGLINK_H
#define FAILINGLINK_H

#include "FullBacklogServer.h"
#include "PtyPair.h"

#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>

class AbstractConnection;

// A transport whose peer fails it, on loopback or a pseudo-terminal: an SSH
// server that accepts and never speaks, a TCP port that refuses, one that
// never answers, and a serial device that goes away once it was opened.
class FailingLink
{
public:
    enum Kind { SilentSshPeer, RefusedTcp, UnansweredTcp, VanishedSerial };

    FailingLink();
    ~FailingLink();

    // Makes the peer and the connection (the serial one opened and its
    // device gone); returns what went wrong, empty on success.
    QString start(Kind kind);
    AbstractConnection& connection() { return *link; }

private:
    QTcpServer silent;
    FullBacklogServer backlog;
    PtyPair pty;
    QTemporaryDir dir;
    std::unique_ptr<AbstractConnection> link;
};

#endif
