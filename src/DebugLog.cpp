#include "DebugLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QTime>

#include <cstdlib>
#include <unistd.h>

namespace {

// Both live until process exit; the stream is built after the file and so is
// destroyed first, flushing what it still holds into the open file.
QFile& logFile()
{
    static QFile file("t4r-oxa-debug.log");
    return file;
}

QTextStream& logStream()
{
    static QTextStream stream(&logFile());
    return stream;
}

const char* tag(QtMsgType type)
{
    switch (type) {
    case QtWarningMsg:
        return " Warning: ";
    case QtCriticalMsg:
        return " Critical: ";
    case QtFatalMsg:
        return " Fatal: ";
    default:
        return " Debug: ";
    }
}

} // namespace

bool DebugLog::open(const QString& fileName)
{
    logStream();
    logFile().setFileName(fileName);
    if (!logFile().open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    qInstallMessageHandler(&DebugLog::handler);
    // Whatever still speaks once the application object is gone (a library
    // unloading) finds the text stream and its codec gone too; its words go
    // to standard error instead of crashing the exit.
    qAddPostRoutine(&DebugLog::close);
    return true;
}

void DebugLog::close()
{
    qInstallMessageHandler(nullptr);
    logStream().flush();
}

QString DebugLog::formatLine(qint64 pid, const QString& timeOfDay, QtMsgType type, const QString& text)
{
    return QString::number(pid) + ' ' + timeOfDay + tag(type) + text + '\n';
}

void DebugLog::handler(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    QTextStream& stream = logStream();
    stream << formatLine(getpid(), QTime::currentTime().toString(Qt::TextDate), type, text);
    stream.flush();
    if (type == QtFatalMsg)
        std::abort();
}
