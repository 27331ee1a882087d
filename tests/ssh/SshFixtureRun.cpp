// A test's life with the suite's SSH fixture, as a process of its own so that
// a test can also kill it: starts the server, logs in through the program's
// SSH link, starts a command that would run for minutes, and prints what is to
// be looked for afterwards ("listener PID", "session PID", "marker VALUE").
// Then it waits for the end of its standard input and returns, every
// destructor running, unless it is killed before. Its temporary folder is the
// one TMPDIR names.
#include "AbstractConnection.h"
#include "SSHConnection.h"
#include "SshServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

int fail(const QString& why)
{
    std::fprintf(stderr, "%s\n", qPrintable(why));
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    if (!tmp.isValid() || !QDir().mkpath(tmp.path() + "/home"))
        return fail("no temporary folder");
    // The link remembers the server's key below HOME.
    qputenv("HOME", QFile::encodeName(tmp.path() + "/home"));
    SshServer server;
    QString problem = server.prepare(tmp.path());
    if (problem.isEmpty())
        problem = server.start("ed25519");
    if (!problem.isEmpty())
        return fail(problem);

    SSHConnection link(server.address());
    QSignalSpy up(&link, &AbstractConnection::connected);
    QSignalSpy ready(&link, &AbstractConnection::readyRead);
    link.open();
    if (up.isEmpty() && !up.wait(10000))
        return fail("no login");
    // The shell becomes the long command, so its process id is the command's.
    link.write("echo $$; exec sleep 300\n");
    QByteArray output;
    while (!output.contains('\n') && ready.wait(10000))
        output += link.readAll();
    if (!output.contains('\n'))
        return fail("the command printed nothing");

    QTextStream(stdout) << "listener " << server.processId() << "\nsession " << output.trimmed() << "\nmarker "
                        << server.marker().section('=', 1) << "\n";
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
