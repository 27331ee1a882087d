/*
 * Swaps in a handler that appends each message's text, whatever its type, to one process-wide
 * list, and puts the previous handler back on destruction; meanwhile messages do not reach the
 * previous handler.
 */
#ifndef MESSAGELOG_H
#define MESSAGELOG_H

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the process's debug messages while it lives, so tests can check
// the diagnostics a component writes.
class MessageLog
{
public:
    MessageLog()
    {
        messages().clear();
        previous = qInstallMessageHandler(&MessageLog::handler);
    }
    ~MessageLog() { qInstallMessageHandler(previous); }

    QStringList all() const { return messages(); }
    int count(const QString& text) const { return messages().count(text); }
    bool containsPart(const QString& part) const
    {
        for (const QString& m : messages())
            if (m.contains(part))
                return true;
        return false;
    }
    void clear() { messages().clear(); }

private:
    static QStringList& messages()
    {
        // Shared by every instance: a second live log clears and reads the same list.
        static QStringList list;
        return list;
    }
    static void handler(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        messages().append(text);
    }

    QtMessageHandler previous;
};

#endif
