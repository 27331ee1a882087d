/*
 * Runs an Xvfb server for one test and types into its windows with xdotool. start() reads the
 * display number Xvfb chooses. environment(), windowOf() and press() all depend on that number, so
 * they need a successful start() first. Each xdotool call is a separate process, run under that
 * environment. The destructor ends the server.
 */
#include "VirtualDisplay.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

VirtualDisplay::~VirtualDisplay()
{
    stop(server);
}

QString VirtualDisplay::start(const QSize& screen)
{
    // The server picks a free display and tells its number, so parallel runs do not meet.
    const QString geometry = QString("%1x%2x24").arg(screen.width()).arg(screen.height());
    // -displayfd 1 makes Xvfb write its display number to standard output once it accepts clients;
    // -nolisten tcp keeps it off the network.
    server.start(tool("Xvfb"), { "-displayfd", "1", "-screen", "0", geometry, "-nolisten", "tcp" });
    if (!server.waitForStarted())
        return "Xvfb does not start";
    // The loop waits for a whole line, for at most 10 s in total.
    QDeadlineTimer deadline(10000);
    while (!server.canReadLine() && !deadline.hasExpired())
        server.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    if (!server.canReadLine())
        return "Xvfb names no display";
    // A line such as "99\n" becomes ":99".
    display = ":" + QString::fromLatin1(server.readLine()).trimmed();
    return QString();
}

QString VirtualDisplay::name() const
{
    return display;
}

QProcessEnvironment VirtualDisplay::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display);
    return env;
}

QString VirtualDisplay::windowOf(const QString& title)
{
    QString found;
    // --sync makes xdotool wait for a match. When several windows match, only the first id is
    // kept, and a failure or timeout gives an empty id.
    if (!xdotool({ "search", "--sync", "--name", title }, &found))
        return QString();
    return found.section('\n', 0, 0);
}

bool VirtualDisplay::press(const QString& window, const QString& keys)
{
    // The evaluation short-circuits: an empty window sends nothing, and keys are sent only once
    // the focus has taken.
    return !window.isEmpty() && xdotool({ "windowfocus", "--sync", window }) && xdotool({ "key", keys });
}

bool VirtualDisplay::xdotool(const QStringList& args, QString* output)
{
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(tool("xdotool"), args);
    // A run over 10 s is ended and counts as failure, without reading its output.
    if (!p.waitForFinished(10000)) {
        stop(p);
        return false;
    }
    if (output)
        *output = QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString VirtualDisplay::tool(const QString& name)
{
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        qWarning("%s is missing", qPrintable(name));
    return path;
}

void VirtualDisplay::stop(QProcess& p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    // The process gets SIGTERM first, SIGKILL after 3 s, then one more wait so it is reaped.
    p.terminate();
    if (!p.waitForFinished(3000))
        p.kill();
    p.waitForFinished();
}
