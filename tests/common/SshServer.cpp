#include "SshServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTcpServer>
#include <QThread>
#include <QUuid>

#include <csignal>
#include <sys/prctl.h>
#include <sys/types.h>

namespace {

// The server dies with the test process, even when the test crashes.
class ServerProcess : public QProcess
{
protected:
    void setupChildProcess() override { prctl(PR_SET_PDEATHSIG, SIGTERM); }
};

} // namespace

const QString SshServer::User = "oxatest";

QString runProgram(const QString& program, const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return program + " did not start: " + p.errorString();
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return program + " " + args.join(' ') + " failed: " + QString::fromLocal8Bit(p.readAll());
    return QString();
}

SshServer::~SshServer()
{
    stop();
}

QString SshServer::prepare(const QString& folder)
{
    accountLock.setStaleLockTime(0);
    if (!accountLock.tryLock(240000))
        return "the test account stays busy";
    dir = folder;
    password = QUuid::createUuid().toString(QUuid::Id128);
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return "no free port";
    port = probe.serverPort();
    probe.close();
    // The server refuses to start without its privilege-separation folder.
    if (!QDir().mkpath("/run/sshd"))
        return "cannot create /run/sshd";
    if (!runProgram("id", { "-u", User }).isEmpty()) {
        // Home "/" exists everywhere, so the server has no complaint about
        // it to add to every command's standard error.
        const QString problem = runProgram("useradd", { "-M", "-d", "/", "-s", "/bin/sh", User });
        if (!problem.isEmpty())
            return problem;
    }
    return runProgram("chpasswd", {}, (User + ":" + password + "\n").toLatin1());
}

QString SshServer::start(const QString& keyType, const QString& forceCommand)
{
    stop();
    const QString key = QString("%1/host_key_%2").arg(dir).arg(++keyCount);
    QString problem = runProgram("ssh-keygen", { "-q", "-t", keyType, "-N", "", "-f", key });
    if (!problem.isEmpty())
        return problem;
    const QString config = dir + "/sshd_config";
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return "cannot write " + config;
    f.write(QString("Port %1\n"
                    "ListenAddress 127.0.0.1\n"
                    "HostKey %2\n"
                    "PidFile none\n"
                    "PasswordAuthentication yes\n"
                    "KbdInteractiveAuthentication no\n"
                    "PubkeyAuthentication no\n"
                    "AuthorizedKeysFile none\n"
                    "UsePAM no\n"
                    "PermitRootLogin no\n"
                    "AllowUsers %3\n"
                    "StrictModes no\n"
                    "UseDNS no\n"
                    "PrintMotd no\n"
                    "PrintLastLog no\n"
                    "LogLevel INFO\n")
                .arg(port)
                .arg(key, User)
                .toLatin1());
    if (!forceCommand.isEmpty())
        f.write(("ForceCommand " + forceCommand + "\n").toLatin1());
    f.close();

    process.reset(new ServerProcess);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start("/usr/sbin/sshd", { "-D", "-e", "-f", config });
    QByteArray log;
    QElapsedTimer waited;
    waited.start();
    while (!log.contains("Server listening on")) {
        if (process->state() == QProcess::NotRunning || waited.elapsed() > 5000)
            return "sshd did not start: " + process->errorString() + " " + log;
        process->waitForReadyRead(100);
        log += process->readAll();
    }
    return QString();
}

void SshServer::stop()
{
    if (!process)
        return;
    process->terminate();
    if (!process->waitForFinished(3000))
        process->kill();
    process->waitForFinished(3000);
    process.reset();
}

namespace {

struct ProcessEntry
{
    qint64 pid;
    qint64 parent;
    qint64 session;
};

QList<ProcessEntry> processes()
{
    QList<ProcessEntry> all;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid pgrp session ...: the name may hold blanks.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // A zombie has let go of everything it held; only its parent can clear it.
        if (fields.size() > 3 && fields.at(0) != "Z")
            all.append({ entry.toLongLong(), fields.at(1).toLongLong(), fields.at(3).toLongLong() });
    }
    return all;
}

} // namespace

QSet<qint64> SshServer::sessions() const
{
    // Each login is a session of its own, led by a child of the listener.
    QSet<qint64> found;
    if (process)
        for (const ProcessEntry& p : processes())
            if (p.parent == process->processId())
                found.insert(p.session);
    return found;
}

int SshServer::freezeSessions()
{
    const QSet<qint64> frozen = sessions();
    int stopped = 0;
    for (const ProcessEntry& p : processes())
        if (frozen.contains(p.session) && p.pid != process->processId())
            stopped += ::kill(pid_t(p.pid), SIGSTOP) == 0 ? 1 : 0;
    return stopped;
}

int SshServer::killSessions()
{
    if (!process)
        return 0;
    // A process a session forks while being killed stays in that session, so
    // the kill goes on until the sessions are empty.
    const QSet<qint64> sessions = this->sessions();
    int killed = 0;
    for (int round = 0; round < 50; ++round) {
        int found = 0;
        for (const ProcessEntry& p : processes()) {
            if (sessions.contains(p.session) && p.pid != process->processId()) {
                ++found;
                killed += ::kill(pid_t(p.pid), SIGKILL) == 0 ? 1 : 0;
            }
        }
        if (found == 0)
            break;
        QThread::msleep(20);
    }
    return killed;
}

QString SshServer::address() const
{
    return QString("%1:%2@127.0.0.1:%3").arg(User, password).arg(port);
}
