#ifndef ABSTRACTCONNECTION_H
#define ABSTRACTCONNECTION_H

#include <QByteArray>
#include <QChar>
#include <QObject>
#include <QString>
#include <QTimer>

class QAbstractSocket;

// The byte-stream link to one modem. Besides the transport's own link state it
// keeps a data-driven one: active while data keeps arriving, inactive once
// nothing came for longer than the poll interval.
class AbstractConnection : public QObject
{
    Q_OBJECT
    friend class ConnectionTestAccess;

public:
    explicit AbstractConnection(const QString& address);

    qint64 write(const QByteArray& data);
    // readAll() that also shows the bytes on received(): the one way the
    // driver reads, so whatever listens (a recording) sees every byte.
    QByteArray takeReceived();
    bool isConnected() const;
    bool isActive() const;
    void setPollEnabled(bool enabled);
    QString interfaceName() const;
    QString address() const;
    // The address as a person may see it: in labels, messages and the log.
    virtual QString displayAddress() const;

    // Why the link last failed to open or went down, kept until it is up again,
    // so that a window can say it in words and know whether retrying can help.
    enum class Failure {
        None,
        Refused,
        TimedOut,
        HostNotFound,
        InvalidAddress,
        AuthenticationFailed,
        HostKeyChanged,
        DeviceGone,
        Other,
    };
    Q_ENUM(Failure)
    Failure lastFailure() const;
    QString failureText() const;
    // A failure that retrying cannot mend: the user has to act first (a wrong
    // password retried every second would lock the account on many servers).
    bool failureNeedsUser() const;

public slots:
    virtual bool isPassive() const;
    virtual bool open() = 0;
    virtual void close();
    virtual qint64 writeNative(const QByteArray& data) = 0;
    virtual QByteArray readAll() = 0;
    virtual qint64 bytesAvailable() = 0;
    virtual bool waitForReadyRead(int msecs) = 0;
    virtual bool waitForConnected(int msecs) = 0;
    virtual qint64 writeLine(const QString& line);
    virtual bool sendBreak(int msecs);

signals:
    void bytesWritten(qint64 bytes);
    void connected();
    void connectionFailed();
    void disconnected();
    void activated();
    void deactivated();
    void readyRead();
    void error(const QString& text);
    void status(const QString& text);
    void eof();
    // Every byte the link took from the modem (through takeReceived()) and
    // every byte the transport accepted for it, in order.
    void received(const QByteArray& bytes);
    void sent(const QByteArray& bytes);

protected slots:
    void poll();
    void readyReadSlot();
    void connectedSlot();
    void disconnectedSlot();

protected:
    void setError(const QString& text);
    void setStatus(const QString& text);
    // Records why the link failed; text is what the user reads.
    void setFailure(Failure kind, const QString& text);
    // The host named when the link goes down: the address without anything up
    // to the last "@" and from the first ":" on.
    virtual QString hostName() const;
    // The write of the socket transports: a write on a socket that is not
    // connected is reported but still attempted; accepted bytes are flushed.
    qint64 writeToSocket(QAbstractSocket& socket, const QByteArray& data);

    // Milliseconds on a monotonic clock: wall-clock jumps (midnight, NTP,
    // daylight saving) must not decide whether a link is still active.
    static qint64 monotonicMs();

    const QString m_address;
    QString m_interfaceName;
    QChar lineEnd;
    bool m_connected;
    bool active;
    bool pollEnabled;
    QTimer pollTimer;
    qint64 lastActivity; // monotonicMs() of the last received data, -1 before any
    Failure m_failure = Failure::None;
    QString m_failureText;

private:
    // Both writes end here, so sent() sees what the transport took.
    qint64 send(const QByteArray& data);
};

#endif
