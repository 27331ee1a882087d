#include "ReceivedMessageList.h"

#include <QDateTime>

ReceivedMessageList::ReceivedMessageList(QWidget* parent)
    : QTreeWidget(parent)
{
    // Zero: after the messages that are already waiting have been added.
    scrollTimer.setSingleShot(true);
    scrollTimer.setInterval(0);
    connect(&scrollTimer, &QTimer::timeout, this, &QTreeWidget::scrollToBottom);
}

void ReceivedMessageList::addMessage(const QDateTime& time, int sender, const QString& text)
{
    const QString shown = text.size() > MaxTextLength
        ? tr("%1… (%2 characters)").arg(text.left(MaxTextLength)).arg(text.size())
        : text;
    auto* item = new QTreeWidgetItem(this, { time.toString(QStringLiteral("hh:mm:ss")), QString::number(sender), shown });
    // The column cuts a long message at the window's edge; the tooltip holds
    // what the list keeps of it.
    item->setToolTip(2, shown);
    if (topLevelItemCount() > MaxRows)
        delete takeTopLevelItem(0);
    scrollTimer.start();
}
