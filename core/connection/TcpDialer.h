#ifndef TCPDIALER_H
#define TCPDIALER_H

#include "AbstractConnection.h"

#include <QObject>
#include <QString>

class QHostInfo;
class QSocketNotifier;

// Opens a TCP connection without ever waiting: the name is looked up by the
// toolkit's resolver, the connect runs on a non-blocking socket watched by
// the event loop. The connected socket is handed over as a plain descriptor,
// for a library that talks over it itself.
class TcpDialer : public QObject
{
    Q_OBJECT

public:
    explicit TcpDialer(QObject* parent = nullptr);
    ~TcpDialer() override;

    // Ends what an earlier dial() left; the outcome comes by signal.
    void dial(const QString& host, quint16 port);
    void cancel();
    // The connected socket, now the caller's to close; -1 when there is none.
    int takeSocket();

signals:
    void connected();
    void failed(AbstractConnection::Failure kind, const QString& reason);

private:
    void lookedUp(const QHostInfo& info);
    void connectCheck();
    // Ends the connect with the system's error number, 0 for success.
    void finish(int error);
    void fail(AbstractConnection::Failure kind, const QString& reason);
    void closeSocket();

    quint16 port = 0;
    int lookupId = -1;
    int socket = -1;
    QSocketNotifier* writable = nullptr;
};

#endif
