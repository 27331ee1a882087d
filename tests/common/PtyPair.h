#ifndef PTYPAIR_H
#define PTYPAIR_H

#include "PeerProcess.h"

#include <QStringList>

// Two pseudo-terminals joined by socat: what is written to one arrives on the
// other, like the two ends of a serial cable. socat ignores an end being
// closed, so a connection may close and open its end again. With link names
// the ends are also reachable under those paths, which vanish with the pair:
// a device pulled out.
class PtyPair
{
public:
    ~PtyPair();

    bool start(const QString& linkA = QString(), const QString& linkB = QString());
    // Ends socat at once; both devices go away.
    void stop();

    // The ends: the link names when given, the devices otherwise.
    QString a() const { return names.value(0); }
    QString b() const { return names.value(1); }

private:
    PeerProcess socat;
    QStringList names;
};

#endif
