/*
 * Runs socat between two raw pseudo-terminals and learns their device paths from its log.
 */
#include "PtyPair.h"

#include <QRegularExpression>

namespace {

QString endpoint(const QString& link)
{
    // raw and echo=0 pass bytes through unchanged and without echoing them back.
    return "pty,raw,echo=0,ignoreeof" + (link.isEmpty() ? QString() : ",link=" + link);
}

} // namespace

PtyPair::~PtyPair()
{
    stop();
}

bool PtyPair::start(const QString& linkA, const QString& linkB)
{
    names.clear();
    socat.setReadChannel(QProcess::StandardError);
    socat.start("socat", { "-d", "-d", endpoint(linkA), endpoint(linkB) });
    if (!socat.waitForStarted(2000))
        return false;
    const QRegularExpression ptyLine("PTY is (\\S+)");
    QByteArray log;
    // Two -d flags make socat log each "PTY is <device>" line; reading stops at the transfer-loop
    // line or after 2 s with no output.
    while (!log.contains("starting data transfer loop") && socat.waitForReadyRead(2000))
        log += socat.readAllStandardError();
    auto matches = ptyLine.globalMatch(QString::fromLocal8Bit(log));
    while (matches.hasNext())
        names << matches.next().captured(1);
    // Anything but two devices found, such as a log cut short by the time-out, is a failure.
    if (names.size() != 2)
        return false;
    if (!linkA.isEmpty())
        names[0] = linkA;
    if (!linkB.isEmpty())
        names[1] = linkB;
    return true;
}

void PtyPair::stop()
{
    if (socat.state() == QProcess::NotRunning)
        return;
    // Terminated, not killed: socat removes its links on the way out.
    socat.terminate();
    if (!socat.waitForFinished(2000)) {
        socat.kill();
        socat.waitForFinished(2000);
    }
}
