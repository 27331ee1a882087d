#ifndef RECEIVEDMESSAGELIST_H
#define RECEIVEDMESSAGELIST_H

#include <QTimer>
#include <QTreeWidget>

class QDateTime;

// The instant messages received, newest at the bottom: time, sender, text.
// It keeps the newest MaxRows messages, each cut to MaxTextLength characters
// (at most about 2 MB of text), and scrolls once per burst of messages rather
// than once per message, so a flood of them cannot stall the window.
class ReceivedMessageList : public QTreeWidget
{
    Q_OBJECT

public:
    static constexpr int MaxRows = 2000;
    static constexpr int MaxTextLength = 512;

    explicit ReceivedMessageList(QWidget* parent = nullptr);

    void addMessage(const QDateTime& time, int sender, const QString& text);

private:
    QTimer scrollTimer;
};

#endif
