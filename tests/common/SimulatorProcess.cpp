/*
 * Starts modemsim with a loopback listen address on port 0, then reads one stdout line per node;
 * the accessors pick fields out of those lines by node number.
 */
#include "SimulatorProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>

namespace {
constexpr int StartMs = 10000;
}

SimulatorProcess::SimulatorProcess(const QStringList& arguments)
    : arguments(arguments)
{
}

SimulatorProcess::~SimulatorProcess()
{
    stop();
}

bool SimulatorProcess::start()
{
    const int nodeOption = arguments.indexOf("--nodes");
    // The expected line count is the value after --nodes, 2 without it: {"--nodes", "3"} waits for
    // three lines.
    const int nodes = nodeOption >= 0 ? arguments.value(nodeOption + 1).toInt() : 2;
    lines.clear(); // a restart reports its listening lines anew
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program("modemsim"), QStringList { "--listen", "127.0.0.1:0" } + arguments);
    if (!process.waitForStarted(StartMs))
        return false;
    QDeadlineTimer deadline(StartMs);
    while (lines.size() < nodes && !deadline.hasExpired()) {
        // Returns false when no output comes within what is left of the 10 s.
        if (!process.canReadLine() && !process.waitForReadyRead(int(deadline.remainingTime())))
            return false;
        while (process.canReadLine())
            lines << QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    // More lines than nodes, arriving in one read, also count as a failure.
    return lines.size() == nodes;
}

QString SimulatorProcess::tcpAddress(int node) const
{
    return field(node, "tcp (\\S+?)(,|$)");
}

QString SimulatorProcess::pseudoTerminal(int node) const
{
    return field(node, "pty (\\S+)");
}

int SimulatorProcess::stop()
{
    // Already ended: its exit code, or -1 after a crash.
    if (process.state() == QProcess::NotRunning)
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    process.terminate();
    if (!process.waitForFinished(StartMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

qint64 SimulatorProcess::residentKiB() const
{
    QFile status(QString("/proc/%1/status").arg(process.processId()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpressionMatch match
        = QRegularExpression("VmRSS:\\s+(\\d+) kB").match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

QString SimulatorProcess::program(const QString& name)
{
    // With OXA_BIN_DIR unset the path is "/" followed by the name.
    return qEnvironmentVariable("OXA_BIN_DIR") + "/" + name;
}

QString SimulatorProcess::field(int node, const QString& pattern) const
{
    // Node 1 is the first line; a node with no line or no match gives an empty string.
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(lines.value(node - 1));
    return match.captured(1);
}
