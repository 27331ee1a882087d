#ifndef INSTANTMESSAGEQUEUE_H
#define INSTANTMESSAGEQUEUE_H

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class AbstractService;

// The instant messages sent from the terminal and their delivery. The modem's
// reports carry no reference to a message, so only one message is out at a
// time and each report belongs to it; the others wait their turn.
class InstantMessageQueue : public QObject
{
    Q_OBJECT

public:
    enum Status { Queued, Pending, Delivered, Failed };

    struct Message
    {
        QDateTime time;
        QString text;
        Status status;
        QString reason; // why it failed
    };

    // A modem that never reports (the message was dropped on it) must not
    // hold back every later message.
    static constexpr int DefaultReportTimeoutMs = 60000;

    explicit InstantMessageQueue(AbstractService* service, QObject* parent = nullptr);

    // Printable ASCII only: the message travels inside a command line, where
    // a line end would cut it and end the rest up as user data.
    static bool isSendable(const QString& text);
    // False (and nothing queued) for a message that cannot be sent.
    bool send(const QString& text);
    void statusReported(bool delivered);
    // The modem will report none of them any more (link lost, service reset).
    void failOutstanding(const QString& reason);
    void setReportTimeout(int ms);

    int count() const;
    const Message& at(int index) const;
    static QString statusText(const Message& message);

signals:
    void messageAdded(int index);
    void messageChanged(int index);

private slots:
    void reportTimeoutSlot();

private:
    void sendNext();
    void finish(int index, Status status, const QString& reason = QString());

    AbstractService* service;
    QList<Message> messages;
    int pending; // index of the message out on the modem, or -1
    QTimer reportTimer;
};

#endif
