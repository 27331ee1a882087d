#include "MessageLog.h"
#include "SshServer.h"
#include "SSHConnection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QUuid>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

// Shortens the connect time-out, so a silent host costs the test one second,
// and tells what of a link could still fire later.
class ConnectionTestAccess
{
public:
    static void setConnectTimeout(SSHConnection& c, long seconds) { c.connectTimeoutSeconds = seconds; }

    static QStringList armed(const SSHConnection& c)
    {
        QStringList found;
        if (c.channelTimer.isActive())
            found << "channel poll";
        if (c.stepDeadline.isActive())
            found << "step deadline";
        for (const QSocketNotifier* n : c.findChildren<QSocketNotifier*>())
            if (n->isEnabled())
                found << "socket notifier";
        return found;
    }
};

namespace {

QByteArray outputOf(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return p.readAllStandardOutput();
}

// What the process writes to standard error while this object lives.
class StderrCapture
{
public:
    StderrCapture()
    {
        file.open();
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        dup2(file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }

    QString text()
    {
        restore();
        QFile f(file.fileName());
        f.open(QIODevice::ReadOnly);
        return QString::fromLocal8Bit(f.readAll());
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        ::close(saved);
        saved = -1;
    }

    QTemporaryFile file;
    int saved = -1;
};

} // namespace

class SSHConnectionTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir tmp;
    SshServer server;

    QString home() const { return tmp.path() + "/home"; }
    QString knownHostsFile() const { return home() + "/.ssh/known_hosts"; }
    QString hostEntry() const { return QString("[127.0.0.1]:%1 ").arg(server.port); }
    QString address(const QString& password) const
    {
        return QString("%1:%2@127.0.0.1:%3").arg(SshServer::User, password).arg(server.port);
    }
    QString goodAddress() const { return address(server.password); }

    QByteArray knownHosts() const
    {
        QFile f(knownHostsFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Opens and waits for the set-up to end, as the event loop runs on.
    static bool openLink(SSHConnection& c)
    {
        QSignalSpy up(&c, &AbstractConnection::connected);
        QSignalSpy failed(&c, &AbstractConnection::connectionFailed);
        if (!c.open())
            return false;
        (void)QTest::qWaitFor([&] { return up.count() + failed.count() > 0; }, 15000);
        return up.count() == 1 && failed.count() == 0;
    }

    // Runs one command on an open connection; returns everything it printed
    // once eof() reported its end.
    static QByteArray runToEof(SSHConnection& c, const QByteArray& commandLine)
    {
        QSignalSpy eof(&c, SIGNAL(eof()));
        QSignalSpy started(&c, &AbstractConnection::bytesWritten);
        if (c.write(commandLine) != commandLine.size())
            return "write failed";
        if (!started.wait(5000))
            return "not started";
        // Without the event loop the reader stays idle, so all the command's
        // output is waiting when it runs: one reader pass sees both streams.
        QThread::msleep(300);
        if (!eof.wait(5000))
            return "no eof";
        return c.readAll();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        QVERIFY(QDir().mkpath(home()));
        // Keeps the known-hosts file of this run inside the test's folder.
        qputenv("HOME", QFile::encodeName(home()));
        const QString problem = server.prepare(tmp.path());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // Both separators of the address inside the password: it is all that
        // lies between the first ":" and the last "@". The server started
        // next takes whatever password the fixture holds.
        server.password = "p@ss:" + server.password + "@:x";
        const QString startProblem = server.start("ed25519");
        QVERIFY2(startProblem.isEmpty(), qPrintable(startProblem));
    }

    // Every test meets the server for the first time.
    void init() { QVERIFY(QDir(home() + "/.ssh").removeRecursively()); }

    void cleanupTestCase() { server.stop(); }

    void wrongAddress_data()
    {
        QTest::addColumn<QString>("address");
        const QString port = QString::number(server.port);
        QTest::newRow("no password") << "user@127.0.0.1:" + port;
        QTest::newRow("no port") << "user:pw@127.0.0.1";
        QTest::newRow("no at sign") << "user:pw:127.0.0.1:" + port;
        QTest::newRow("at sign before the colon") << "user@pw:127.0.0.1:" + port;
        QTest::newRow("empty user") << ":pw@127.0.0.1:" + port;
        QTest::newRow("empty host") << "user:pw@:" + port;
        QTest::newRow("empty") << "";
        QTest::newRow("port not a number") << "user:pw@127.0.0.1:ssh";
        QTest::newRow("port zero") << "user:pw@127.0.0.1:0";
        QTest::newRow("port too large") << "user:pw@127.0.0.1:65558";
    }
    void wrongAddress()
    {
        QFETCH(QString, address);
        MessageLog log;
        SSHConnection c(address);
        QSignalSpy errors(&c, SIGNAL(error(QString)));
        QSignalSpy failed(&c, &AbstractConnection::connectionFailed);
        QVERIFY(!c.open());
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QString("Wrong address"));
        QCOMPARE(failed.count(), 0);
        QCOMPARE(c.lastFailure(), AbstractConnection::Failure::InvalidAddress);
        QVERIFY(c.failureNeedsUser());
        QCOMPARE(c.displayAddress(), QString("***"));
        QVERIFY(!log.containsPart("Error connecting"));
    }

    // The link comes up from the event loop; close() names the host, never
    // another field; the same object opens again, as the service does when it
    // retries.
    void openCloseAndOpenAgain()
    {
        MessageLog log;
        SSHConnection c(goodAddress());
        QCOMPARE(c.interfaceName(), QString("ssh"));
        QSignalSpy up(&c, SIGNAL(connected()));
        QSignalSpy down(&c, SIGNAL(disconnected()));
        QSignalSpy statuses(&c, SIGNAL(status(QString)));
        QSignalSpy failed(&c, &AbstractConnection::connectionFailed);

        QVERIFY(openLink(c));
        QCOMPARE(up.count(), 1);
        QVERIFY(c.isConnected());
        const QString shown = QString("%1:***@127.0.0.1:%2").arg(SshServer::User).arg(server.port);
        QCOMPARE(c.displayAddress(), shown);
        QCOMPARE(statuses.count(), 3);
        QCOMPARE(statuses.at(0).at(0).toString(), "Connecting to " + shown);
        QCOMPARE(statuses.at(1).at(0).toString(), "Connected to " + shown);
        QVERIFY(statuses.at(2).at(0).toString().startsWith("Connected to " + shown + "; its new host key SHA256:"));
        const QStringList all = log.all();
        const int connectedAt = all.indexOf("Connected!");
        QVERIFY(connectedAt >= 0);
        QVERIFY(all.indexOf("Verified!") > connectedAt);
        QVERIFY(all.indexOf("Authenticated!") > all.indexOf("Verified!"));

        c.close();
        QVERIFY(log.all().contains("Closing ssh"));
        QCOMPARE(down.count(), 1);
        QVERIFY(!c.isConnected());
        QCOMPARE(statuses.count(), 4);
        QCOMPARE(statuses.at(3).at(0).toString(), QString("Disconnected from 127.0.0.1"));

        QVERIFY(openLink(c));
        QCOMPARE(up.count(), 2);
        QCOMPARE(runToEof(c, "echo again\n"), QByteArray("again\n"));
        QCOMPARE(failed.count(), 0);
        QVERIFY(!log.containsPart(server.password));
    }

    // Nothing answers, or something answers that never speaks SSH, or the
    // name is unknown: the set-up gives up within the time-out and says why,
    // and open() itself never waits.
    void connectFailures_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("silentPeer");
        QTest::addColumn<AbstractConnection::Failure>("failure");
        QTest::addColumn<QString>("reason");
        QTest::newRow("refused port") << "127.0.0.1" << false << AbstractConnection::Failure::Refused
                                      << "connection refused";
        QTest::newRow("silent peer") << "127.0.0.1" << true << AbstractConnection::Failure::TimedOut << "timed out";
        // A name with an empty label: the resolver refuses it without asking
        // any name server, so nothing leaves the machine.
        QTest::newRow("unknown host") << "no-such..host" << false << AbstractConnection::Failure::HostNotFound
                                      << "host not found";
    }
    void connectFailures()
    {
        QFETCH(QString, host);
        QFETCH(bool, silentPeer);
        QFETCH(AbstractConnection::Failure, failure);
        QFETCH(QString, reason);
        QTcpServer peer;
        QVERIFY(peer.listen(QHostAddress::LocalHost));
        const quint16 port = peer.serverPort();
        if (!silentPeer)
            peer.close();

        MessageLog log;
        SSHConnection c(QString("%1:pw@%2:%3").arg(SshServer::User, host).arg(port));
        ConnectionTestAccess::setConnectTimeout(c, 1);
        QSignalSpy failed(&c, &AbstractConnection::connectionFailed);
        QSignalSpy errors(&c, SIGNAL(error(QString)));
        QSignalSpy up(&c, SIGNAL(connected()));
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(c.open());
        QVERIFY2(elapsed.elapsed() < 200, qPrintable(QString::number(elapsed.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 5000);
        QCOMPARE(c.lastFailure(), failure);
        QCOMPARE(c.failureText(), reason);
        QVERIFY(!c.failureNeedsUser());
        QCOMPARE(errors.count(), 0);
        QCOMPARE(up.count(), 0);
        QVERIFY(log.containsPart("Error connecting to localhost: "));
        QVERIFY(!log.all().contains("Connected!"));
        // Nothing of the attempt is left to fire later.
        QCOMPARE(ConnectionTestAccess::armed(c), QStringList());
    }

    void wrongCredentials_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << SshServer::User << "not-" + server.password;
        QTest::newRow("unknown user") << "nosuchuser" << server.password;
    }
    void wrongCredentials()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        MessageLog log;
        StderrCapture standardError;
        SSHConnection c(QString("%1:%2@127.0.0.1:%3").arg(user, password).arg(server.port));
        QSignalSpy failed(&c, &AbstractConnection::connectionFailed);
        QSignalSpy up(&c, SIGNAL(connected()));
        QSignalSpy texts(&c, SIGNAL(status(QString)));
        QSignalSpy errors(&c, SIGNAL(error(QString)));

        QVERIFY(!openLink(c));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(up.count(), 0);
        QVERIFY(log.all().contains("Authentication failed"));
        QVERIFY(log.all().contains("user= \"" + user + "\""));
        QCOMPARE(c.lastFailure(), AbstractConnection::Failure::AuthenticationFailed);
        QCOMPARE(c.failureText(), QString("SSH authentication failed"));
        QVERIFY(c.failureNeedsUser());
        QCOMPARE(errors.count(), 1);
        QVERIFY(errors.at(0).at(0).toString().startsWith("SSH authentication failed"));

        // A second attempt on the same object meets the server afresh.
        QVERIFY(!openLink(c));
        QCOMPARE(failed.count(), 2);
        QCOMPARE(log.count("Authentication failed"), 2);
        c.close();

        QVERIFY(!log.containsPart(password));
        QVERIFY(!standardError.text().contains(password));
        for (const QSignalSpy* spy : { &texts, &errors })
            for (const QList<QVariant>& args : *spy)
                QVERIFY(!args.at(0).toString().contains(password));
    }

    // First contact trusts the host and writes its key; the next contact
    // finds it and writes nothing.
    void firstContactWritesKnownHost_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::newRow("no known-hosts file") << false;
        QTest::newRow("file without this host") << true;
    }
    void firstContactWritesKnownHost()
    {
        QFETCH(bool, fileExists);
        const QByteArray otherHost = "[127.0.0.9]:2222 ssh-ed25519 "
                                     "AAAAC3NzaC1lZDI1NTE5AAAAIOVqK4dlk3Bz0Wq7Uv3nuJ8Cn6ud1dL1zWkQ3Y0aT6bX\n";
        if (fileExists) {
            QVERIFY(QDir().mkpath(home() + "/.ssh"));
            QFile f(knownHostsFile());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(otherHost);
        }

        MessageLog log;
        StderrCapture standardError;
        QString said;
        {
            SSHConnection c(goodAddress());
            QSignalSpy statuses(&c, &AbstractConnection::status);
            QVERIFY(openLink(c));
            said = statuses.last().at(0).toString();
        }
        const QString firstErrors = standardError.text();
        QVERIFY(log.all().contains("The server is unknown, writing key on disk"));
        QCOMPARE(firstErrors.contains("Could not find known host file. If you accept the host key here,\n"
                                      "the file will be automatically created.\n"),
                 !fileExists);
        const QByteArray written = knownHosts();
        QVERIFY2(written.contains(hostEntry().toLatin1()), written.constData());
        QCOMPARE(written.startsWith(otherHost), fileExists);
        // The window names the key that was remembered, as the user's own
        // tools print it.
        const QByteArray listed = outputOf("ssh-keygen", { "-l", "-E", "sha256", "-f", knownHostsFile() });
        const QRegularExpression fingerprint("(SHA256:[A-Za-z0-9+/]+) \\[127\\.0\\.0\\.1\\]:" + QString::number(server.port));
        const QString remembered = fingerprint.match(QString::fromLatin1(listed)).captured(1);
        QVERIFY2(!remembered.isEmpty(), listed.constData());
        QVERIFY2(said.endsWith("; its new host key " + remembered + " was accepted and remembered"), qPrintable(said));

        log.clear();
        SSHConnection again(goodAddress());
        QSignalSpy statuses(&again, &AbstractConnection::status);
        QVERIFY(openLink(again));
        QVERIFY(statuses.last().at(0).toString().startsWith("Connected to "));
        QVERIFY(!statuses.last().at(0).toString().contains("host key"));
        QVERIFY(!log.all().contains("The server is unknown, writing key on disk"));
        QCOMPARE(knownHosts(), written);
    }

    // A host whose key differs from the remembered one is refused before any
    // password is sent, and the remembered key stays.
    void changedHostKeyRefused_data()
    {
        QTest::addColumn<QString>("newKeyType");
        QTest::addColumn<QStringList>("expectedErrors");
        QTest::newRow("key changed") << "ed25519"
                                     << QStringList({ "Host key for server changed : server's one is now :\n",
                                                      "Public key hash: SHA256:",
                                                      "For security reason, connection will be stopped\n" });
        QTest::newRow("other key type") << "ecdsa"
                                        << QStringList({ "The host key for this server was not found but an other "
                                                         "type of key exists.\n",
                                                         "An attacker might change the default server key to "
                                                         "confuse your clientinto thinking the key does not exist\n"
                                                         "We advise you to rerun the client with -d or -r for "
                                                         "more safety.\n" });
    }
    void changedHostKeyRefused()
    {
        QFETCH(QString, newKeyType);
        QFETCH(QStringList, expectedErrors);
        QString problem = server.start("ed25519");
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        {
            SSHConnection trusting(goodAddress());
            QVERIFY(openLink(trusting));
        }
        const QByteArray remembered = knownHosts();
        QVERIFY(remembered.contains(hostEntry().toLatin1()));

        problem = server.start(newKeyType);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        MessageLog log;
        StderrCapture standardError;
        SSHConnection c(goodAddress());
        QSignalSpy failed(&c, &AbstractConnection::connectionFailed);
        QSignalSpy up(&c, SIGNAL(connected()));
        QSignalSpy windowErrors(&c, &AbstractConnection::error);
        QVERIFY(!openLink(c));
        const QString errors = standardError.text();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(up.count(), 0);
        QCOMPARE(c.lastFailure(), AbstractConnection::Failure::HostKeyChanged);
        QVERIFY(c.failureNeedsUser());
        QCOMPARE(windowErrors.count(), 1);
        const QString said = windowErrors.at(0).at(0).toString();
        QVERIFY2(said.startsWith("Host key of 127.0.0.1 changed (it now shows SHA256:"), qPrintable(said));
        for (const QString& expected : expectedErrors)
            QVERIFY2(errors.contains(expected), qPrintable(errors));
        QVERIFY(log.all().contains("Connected!"));
        QVERIFY(!log.all().contains("Verified!"));
        QVERIFY(!log.all().contains("Authentication failed"));
        QCOMPARE(knownHosts(), remembered);
    }

    // The first write is the command line; its output, standard error after
    // standard output, arrives through readAll() before eof().
    void commandOutput_data()
    {
        QTest::addColumn<QByteArray>("commandLine");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("uname -a") << QByteArray("uname -a\n") << outputOf("uname", { "-a" });
        QByteArray numbers;
        for (int i = 1; i <= 20000; ++i)
            numbers += QByteArray::number(i) + '\n';
        QTest::newRow("many reader passes") << QByteArray("seq 1 20000\n") << numbers;
        QTest::newRow("stderr after stdout") << QByteArray("printf err >&2; printf out\n") << QByteArray("outerr");
        QTest::newRow("text ends at zero byte") << QByteArray("echo one\0echo two\n", 18) << QByteArray("one\n");
    }
    void commandOutput()
    {
        QFETCH(QByteArray, commandLine);
        QFETCH(QByteArray, expected);
        SSHConnection c(goodAddress());
        QVERIFY(openLink(c));
        QSignalSpy written(&c, &AbstractConnection::bytesWritten);
        QSignalSpy ready(&c, SIGNAL(readyRead()));
        // Taken when eof() arrives: by then all of the output must be there.
        QByteArray atEof;
        connect(&c, &AbstractConnection::eof, [&] { atEof = c.readAll(); });
        MessageLog log;
        QCOMPARE(runToEof(c, commandLine), QByteArray());
        QCOMPARE(atEof, expected);
        QCOMPARE(written.count(), 1);
        QCOMPARE(written.at(0).at(0).toLongLong(), qint64(commandLine.size()));
        QVERIFY(ready.count() >= 1);
        QVERIFY(!log.all().contains("ERROR"));
        if (expected.endsWith("err"))
            QVERIFY(log.all().contains("STDERR= \"657272\"  ( 3 )"));
    }

    // After eof() the next write is a new command line, not input.
    void nextWriteStartsNewCommand()
    {
        MessageLog log;
        SSHConnection c(goodAddress());
        QVERIFY(openLink(c));
        QCOMPARE(runToEof(c, "echo first\n"), QByteArray("first\n"));
        QCOMPARE(runToEof(c, "echo second\n"), QByteArray("second\n"));
        QCOMPARE(log.count("Creating a new channel"), 2);
        QCOMPARE(log.count("Using an existing channel"), 0);
    }

    // A write that comes before the link (or after a failed open) starts
    // nothing and leaves the connection able to run the next command.
    void writeWithoutLink()
    {
        SSHConnection c(goodAddress());
        QCOMPARE(c.write("echo lost\n"), qint64(-1));
        SSHConnection refused(QString("%1:pw@127.0.0.1:1").arg(SshServer::User));
        QCOMPARE(refused.write("echo lost\n"), qint64(-1));
        QVERIFY(!openLink(refused));
        QCOMPARE(refused.write("echo lost\n"), qint64(-1));

        QVERIFY(openLink(c));
        QCOMPARE(runToEof(c, "echo found\n"), QByteArray("found\n"));
    }

    // A link whose server side dies while no command runs is noticed within
    // a bounded time and reported like any lost link; the server takes new
    // logins all the while.
    void idleLinkLossNoticed()
    {
        SSHConnection c(goodAddress());
        QVERIFY(openLink(c));
        QSignalSpy down(&c, &AbstractConnection::disconnected);
        QSignalSpy errors(&c, &AbstractConnection::error);
        QElapsedTimer sinceCut;
        sinceCut.start();
        QVERIFY(server.killSessions() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(down.count(), 1, 5000);
        qInfo("lost link noticed %lld ms after the server side died", sinceCut.elapsed());
        QVERIFY(!c.isConnected());
        QCOMPARE(errors.count(), 1);
        QVERIFY2(errors.at(0).at(0).toString().startsWith("Lost SSH link to 127.0.0.1"),
                 qPrintable(errors.at(0).at(0).toString()));

        QVERIFY(openLink(c));
        QCOMPARE(runToEof(c, "echo back\n"), QByteArray("back\n"));
    }

    // A server that falls silent after the login holds no window when the
    // next command starts: the write returns at once, and the link is given
    // up within the time-out.
    void silentServerAtCommandStart()
    {
        SSHConnection c(goodAddress());
        ConnectionTestAccess::setConnectTimeout(c, 1);
        QVERIFY(openLink(c));
        QSignalSpy down(&c, &AbstractConnection::disconnected);
        auto thaw = qScopeGuard([this] { server.killSessions(); });
        QVERIFY(server.freezeSessions() > 0);
        QElapsedTimer writing;
        writing.start();
        QCOMPARE(c.write("echo hi\n"), qint64(8));
        QVERIFY2(writing.elapsed() < 200, qPrintable(QString::number(writing.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(down.count(), 1, 5000);
        QVERIFY(!c.isConnected());
    }

    // Later writes feed the command; a final byte 4 closes its input and is
    // not sent itself.
    void standardInputClosedByByte4_data()
    {
        QTest::addColumn<QList<QByteArray>>("input");
        QTest::addColumn<QList<qint64>>("results");
        QTest::newRow("byte 4 ends the data") << QList<QByteArray>({ "hello\x04" }) << QList<qint64>({ 5 });
        QTest::newRow("byte 4 alone") << QList<QByteArray>({ "hello", "\x04" }) << QList<qint64>({ 5, 0 });
    }
    void standardInputClosedByByte4()
    {
        QFETCH(QList<QByteArray>, input);
        QFETCH(QList<qint64>, results);
        SSHConnection c(goodAddress());
        QVERIFY(openLink(c));
        QSignalSpy eof(&c, SIGNAL(eof()));
        QSignalSpy written(&c, &AbstractConnection::bytesWritten);
        QCOMPARE(c.write("cat\n"), qint64(4));
        for (int i = 0; i < input.size(); ++i)
            QCOMPARE(c.write(input.at(i)), results.at(i));
        QVERIFY(eof.wait(5000));
        QCOMPARE(c.readAll(), QByteArray("hello"));
        QCOMPARE(written.count(), 2);
        QCOMPARE(written.at(1).at(0).toLongLong(), qint64(5));
    }

    // A command without output still gives readyRead() at every reader tick;
    // close() ends it, and the same object runs commands after opening again.
    void closeWhileCommandRuns()
    {
        SSHConnection c(goodAddress());
        QVERIFY(openLink(c));
        QSignalSpy ready(&c, SIGNAL(readyRead()));
        QSignalSpy eof(&c, SIGNAL(eof()));
        QCOMPARE(c.write("sleep 30\n"), qint64(9));
        QTRY_VERIFY_WITH_TIMEOUT(ready.count() >= 3, 5000);
        QCOMPARE(c.bytesAvailable(), qint64(0));

        c.close();
        QCOMPARE(ConnectionTestAccess::armed(c), QStringList());
        QCOMPARE(eof.count(), 0);
        QVERIFY(openLink(c));
        QCOMPARE(runToEof(c, "echo again\n"), QByteArray("again\n"));
    }
};

QTEST_MAIN(SSHConnectionTest)
#include "tst_sshconnection.moc"
