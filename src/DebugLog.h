#ifndef DEBUGLOG_H
#define DEBUGLOG_H

#include <QString>
#include <QtGlobal>

// Routes every diagnostic message of the process into one append-only file,
// one line each: process id, time of day, type tag, text.
class DebugLog
{
public:
    // Opens `fileName` for appending and installs the process-wide handler.
    // A file that cannot be opened leaves messages where they were.
    static bool open(const QString& fileName);

    static QString formatLine(qint64 pid, const QString& timeOfDay, QtMsgType type, const QString& text);

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text);
    static void close();
};

#endif
