/*
 * Sends queued instant messages one at a time through the service and follows each one's status.
 * sendNext hands over the earliest Queued message, marks it Pending and starts the report timer. A
 * delivery report, the timer running out or failOutstanding ends it, and the first two then call
 * sendNext for the next message. Every status change emits messageChanged with the message's
 * index, which stays fixed because messages are only ever appended.
 */
#include "InstantMessageQueue.h"

#include "AbstractService.h"
#include "DataTermLog.h"

InstantMessageQueue::InstantMessageQueue(AbstractService* service, QObject* parent)
    : QObject(parent)
    , service(service)
    , pending(-1)
{
    reportTimer.setSingleShot(true);
    reportTimer.setInterval(DefaultReportTimeoutMs);
    connect(&reportTimer, &QTimer::timeout, this, &InstantMessageQueue::reportTimeoutSlot);
}

bool InstantMessageQueue::isSendable(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        // Space through tilde pass; a tab (0x09) or an accented letter is refused.
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

bool InstantMessageQueue::send(const QString& text)
{
    if (!isSendable(text))
        return false;
    messages.append({ QDateTime::currentDateTime(), text, Queued, QString() });
    // Emitted before sendNext, so listeners have the new row before it can change to Pending.
    emit messageAdded(messages.size() - 1);
    sendNext();
    return true;
}

void InstantMessageQueue::statusReported(bool delivered)
{
    // A report when no message is pending, for example after the timer has already failed it, is
    // logged and ignored.
    if (pending < 0) {
        qCDebug(lcDataTerm) << "Delivery report with no message out:" << delivered;
        return;
    }
    reportTimer.stop();
    const int index = pending;
    pending = -1;
    if (delivered)
        finish(index, Delivered);
    else
        finish(index, Failed, tr("not delivered"));
    sendNext();
}

void InstantMessageQueue::failOutstanding(const QString& reason)
{
    reportTimer.stop();
    // pending is cleared, so a late report is ignored, and there is no sendNext because nothing
    // stays Queued.
    pending = -1;
    for (int i = 0; i < messages.size(); ++i) {
        if (messages.at(i).status == Queued || messages.at(i).status == Pending)
            finish(i, Failed, reason);
    }
}

void InstantMessageQueue::setReportTimeout(int ms)
{
    reportTimer.setInterval(ms);
}

int InstantMessageQueue::count() const
{
    return messages.size();
}

const InstantMessageQueue::Message& InstantMessageQueue::at(int index) const
{
    return messages.at(index);
}

QString InstantMessageQueue::statusText(const Message& message)
{
    switch (message.status) {
    case Queued:
        return tr("queued");
    case Pending:
        return tr("pending");
    case Delivered:
        return tr("delivered");
    case Failed:
        break;
    }
    return message.reason.isEmpty() ? tr("failed") : tr("failed: %1").arg(message.reason);
}

void InstantMessageQueue::reportTimeoutSlot()
{
    if (pending < 0)
        return;
    const int index = pending;
    pending = -1;
    finish(index, Failed, tr("no delivery report"));
    sendNext();
}

void InstantMessageQueue::sendNext()
{
    // Stops as soon as one message is pending. A message the service refuses is failed at once,
    // and the next Queued one is tried in the same pass.
    for (int i = 0; i < messages.size() && pending < 0; ++i) {
        if (messages.at(i).status != Queued)
            continue;
        if (!service->sendInstantMessage(messages.at(i).text)) {
            finish(i, Failed, tr("the modem is not in data mode"));
            continue;
        }
        pending = i;
        messages[i].status = Pending;
        reportTimer.start();
        emit messageChanged(i);
    }
}

void InstantMessageQueue::finish(int index, Status status, const QString& reason)
{
    messages[index].status = status;
    messages[index].reason = reason;
    qCDebug(lcDataTerm) << "Instant message" << messages.at(index).text << statusText(messages.at(index));
    emit messageChanged(index);
}
