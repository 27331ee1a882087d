/*
 * Runs an OpenSSH server private to one test and drives its sessions. prepare() must come first:
 * it names the folder, creates the PeerRegistry, makes the password and picks the port. start()
 * needs all of those; it writes a new host key and config, then launches sshd. The launch preloads
 * a library and passes it the account, home and password through the environment. stop(),
 * killSessions() and freezeSessions() find the listener's session processes through the same
 * registry, by the listener's process id.
 */
#include "SshServer.h"

#include "PeerProcess.h"
#include "PeerRegistry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QUuid>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace {

QString accountName()
{
    // The effective user's account name; it is empty when there is no passwd entry, which
    // prepare() refuses.
    const passwd* entry = getpwuid(geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

} // namespace

const QString SshServer::User = accountName();

// Standard error is merged into the output, so a failure message carries the program's complaints.
// The input is written and the channel closed, so a program reading standard input sees its end. A
// start slower than 5 s, a run longer than 10 s, a crash or any non-zero exit counts as failure.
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

SshServer::SshServer() = default;

SshServer::~SshServer()
{
    stop();
}

QString SshServer::prepare(const QString& folder)
{
    if (User.isEmpty())
        return "the account this test runs as has no name";
    dir = folder;
    peers.reset(new PeerRegistry(folder));
    // Id128 gives bare hex digits with no braces or hyphens, so the password cannot clash with the
    // ":" and "@" of address().
    password = QUuid::createUuid().toString(QUuid::Id128);
    // Listening on any port lets the system choose a free one. The probe is closed so sshd can
    // bind it, and the number is kept so every restart uses the same port.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return "no free port";
    port = probe.serverPort();
    probe.close();
    if (!QDir().mkpath(dir + "/sshd-home"))
        return "cannot create " + dir + "/sshd-home";
    // Run as root, the server refuses to start without its privilege-separation
    // folder, the one the system's own sshd uses; as any other user it needs none.
    if (geteuid() == 0 && !QDir().mkpath("/run/sshd"))
        return "cannot create /run/sshd";
    return QString();
}

QString SshServer::start(const QString& keyType, const QString& forceCommand)
{
    // The old listener and its sessions must be gone before the same port is bound again.
    stop();
    // The counter gives each start a new file name, e.g. host_key_1 then host_key_2, so ssh-keygen
    // never meets an existing key file.
    const QString key = QString("%1/host_key_%2").arg(dir).arg(++keyCount);
    QString problem = runProgram("ssh-keygen", { "-q", "-t", keyType, "-N", "", "-f", key });
    if (!problem.isEmpty())
        return problem;
    const QString config = dir + "/sshd_config";
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return "cannot write " + config;
    // Only password logins are allowed, only for User, and root logins only when running as root.
    // SetEnv hands the registry marker to each session; marker() is empty unless prepare() ran
    // first.
    f.write(QString("Port %1\n"
                    "ListenAddress 127.0.0.1\n"
                    "HostKey %2\n"
                    "PidFile none\n"
                    "PasswordAuthentication yes\n"
                    "KbdInteractiveAuthentication no\n"
                    "PubkeyAuthentication no\n"
                    "AuthorizedKeysFile none\n"
                    "UsePAM no\n"
                    "PermitRootLogin %3\n"
                    "AllowUsers %4\n"
                    "SetEnv %5\n"
                    "StrictModes no\n"
                    "UseDNS no\n"
                    "PrintMotd no\n"
                    "PrintLastLog no\n"
                    "LogLevel INFO\n")
                .arg(port)
                .arg(key, geteuid() == 0 ? "yes" : "no", User, marker())
                .toLatin1());
    if (!forceCommand.isEmpty())
        f.write(("ForceCommand " + forceCommand + "\n").toLatin1());
    f.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", OXA_SSHD_ACCOUNT_LIBRARY);
    env.insert("OXA_SSHD_USER", User);
    env.insert("OXA_SSHD_HOME", dir + "/sshd-home");
    env.insert("OXA_SSHD_PASSWORD", password);
    // The listener and the processes serving each login inherit this; sessions get it through SetEnv.
    env.insert(PeerRegistry::markerName(), peers->markerValue());
    process.reset(new PeerProcess);
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::MergedChannels);
    // -D keeps sshd in the foreground as this QProcess's own child, and -e sends its log to
    // standard error, which the merged channel reads below.
    process->start("/usr/sbin/sshd", { "-D", "-e", "-f", config });
    QByteArray log;
    QElapsedTimer waited;
    waited.start();
    // Output is polled every 100 ms until sshd reports listening. The whole log so far goes into
    // the error when sshd exits or 5 s pass first.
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
    if (process) {
        // Sessions are found by the listener's process id, so they are killed while the listener
        // still runs.
        killSessions();
        process->terminate();
        if (!process->waitForFinished(3000))
            process->kill();
        process->waitForFinished(3000);
        process.reset();
    }
    // The registry is asked again, without a listener id, so that it also ends its marked
    // processes.
    if (peers)
        peers->killProcesses();
}

int SshServer::freezeSessions()
{
    if (!process || !peers)
        return 0;
    int stopped = 0;
    // Only signals that were delivered are counted; the count is 0 before start() or after stop().
    for (qint64 pid : peers->processes(process->processId()))
        stopped += ::kill(pid_t(pid), SIGSTOP) == 0 ? 1 : 0;
    return stopped;
}

int SshServer::killSessions()
{
    return process && peers ? peers->killProcesses(process->processId()) : 0;
}

QString SshServer::address() const
{
    return QString("%1:%2@127.0.0.1:%3").arg(User, password).arg(port);
}

qint64 SshServer::processId() const
{
    return process ? process->processId() : 0;
}

QString SshServer::marker() const
{
    // This has the same form as the entry put into sshd's environment in start(), so the listener
    // and its sessions carry identical markers.
    return peers ? PeerRegistry::markerName() + "=" + peers->markerValue() : QString();
}
