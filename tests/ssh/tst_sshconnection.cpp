#include "MessageLog.h"
#include "SshServer.h"
#include "SSHConnection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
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

// Shortens the connect time-out, so a silent host costs the test one second.
class ConnectionTestAccess
{
public:
    static void setConnectTimeout(SSHConnection& c, long seconds) { c.connectTimeoutSeconds = seconds; }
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

    // Runs one command on an open connection; returns everything it printed
    // once eof() reported its end.
    static QByteArray runToEof(SSHConnection& c, const QByteArray& commandLine)
    {
        QSignalSpy eof(&c, SIGNAL(eof()));
        if (c.write(commandLine) != commandLine.size())
            return "write failed";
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
        QTest::newRow("two fields") << "user@127.0.0.1";
        QTest::newRow("five fields") << "user:pw:x@127.0.0.1:" + port;
        QTest::newRow("colon in password") << "user:p:w@127.0.0.1:" + port;
        QTest::newRow("at sign in password") << "user:p@w@127.0.0.1:" + port;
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
        QVERIFY(!log.containsPart("Error connecting"));
    }

    // Any mix of "@" and ":" giving four fields is read as user, password,
    // host, port. The link comes up without the status text and flag of the
    // other transports; close() names the host, never another field; the same
    // object opens again, as the service does when it retries.
    void openCloseAndOpenAgain_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("user:password@host:port") << goodAddress();
        QTest::newRow("user@password:host@port")
            << QString("%1@%2:127.0.0.1@%3").arg(SshServer::User, server.password).arg(server.port);
        QTest::newRow("user@password:host:port")
            << QString("%1@%2:127.0.0.1:%3").arg(SshServer::User, server.password).arg(server.port);
    }
    void openCloseAndOpenAgain()
    {
        QFETCH(QString, address);
        MessageLog log;
        SSHConnection c(address);
        QCOMPARE(c.interfaceName(), QString("ssh"));
        QSignalSpy up(&c, SIGNAL(connected()));
        QSignalSpy down(&c, SIGNAL(disconnected()));
        QSignalSpy statuses(&c, SIGNAL(status(QString)));
        QSignalSpy failed(&c, &AbstractConnection::connectionFailed);

        QVERIFY(c.open());
        QCOMPARE(up.count(), 1);
        QVERIFY(c.isConnected());
        const QString shown = QString("%1:***@127.0.0.1:%2").arg(SshServer::User).arg(server.port);
        QCOMPARE(c.displayAddress(), shown);
        QCOMPARE(statuses.count(), 1);
        QCOMPARE(statuses.at(0).at(0).toString(), "Connected to " + shown);
        const QStringList all = log.all();
        const int connectedAt = all.indexOf("Connected!");
        QVERIFY(connectedAt >= 0);
        QVERIFY(all.indexOf("Verified!") > connectedAt);
        QVERIFY(all.indexOf("Authenticated!") > all.indexOf("Verified!"));

        c.close();
        QVERIFY(log.all().contains("Closing ssh"));
        QCOMPARE(down.count(), 1);
        QVERIFY(!c.isConnected());
        QCOMPARE(statuses.count(), 2);
        QCOMPARE(statuses.at(1).at(0).toString(), QString("Disconnected from 127.0.0.1"));

        QVERIFY(c.open());
        QCOMPARE(up.count(), 2);
        QCOMPARE(runToEof(c, "echo again\n"), QByteArray("again\n"));
        QCOMPARE(failed.count(), 0);
        QVERIFY(!log.containsPart(server.password));
    }

    // Nothing answers, or something answers that never speaks SSH: open()
    // gives up within the time-out instead of holding the window.
    void connectFailures_data()
    {
        QTest::addColumn<bool>("silentPeer");
        QTest::newRow("refused port") << false;
        QTest::newRow("silent peer") << true;
    }
    void connectFailures()
    {
        QFETCH(bool, silentPeer);
        QTcpServer peer;
        QVERIFY(peer.listen(QHostAddress::LocalHost));
        const quint16 port = peer.serverPort();
        if (!silentPeer)
            peer.close();

        MessageLog log;
        SSHConnection c(QString("%1:pw@127.0.0.1:%2").arg(SshServer::User).arg(port));
        ConnectionTestAccess::setConnectTimeout(c, 1);
        QSignalSpy failed(&c, &AbstractConnection::connectionFailed);
        QSignalSpy errors(&c, SIGNAL(error(QString)));
        QSignalSpy up(&c, SIGNAL(connected()));
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(!c.open());
        QVERIFY2(elapsed.elapsed() < 5000, qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(up.count(), 0);
        QVERIFY(log.containsPart("Error connecting to localhost: "));
        QVERIFY(!log.all().contains("Connected!"));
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

        QVERIFY(!c.open());
        QCOMPARE(failed.count(), 1);
        QCOMPARE(up.count(), 0);
        QVERIFY(log.all().contains("Authentication failed"));
        QVERIFY(log.all().contains("user= \"" + user + "\""));

        // A second attempt on the same object meets the server afresh.
        QVERIFY(!c.open());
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
        {
            SSHConnection c(goodAddress());
            QVERIFY(c.open());
        }
        const QString firstErrors = standardError.text();
        QVERIFY(log.all().contains("The server is unknown, writing key on disk"));
        QCOMPARE(firstErrors.contains("Could not find known host file. If you accept the host key here,\n"
                                      "the file will be automatically created.\n"),
                 !fileExists);
        const QByteArray written = knownHosts();
        QVERIFY2(written.contains(hostEntry().toLatin1()), written.constData());
        QCOMPARE(written.startsWith(otherHost), fileExists);

        log.clear();
        SSHConnection again(goodAddress());
        QVERIFY(again.open());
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
            QVERIFY(trusting.open());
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
        QVERIFY(!c.open());
        const QString errors = standardError.text();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(up.count(), 0);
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
        QVERIFY(c.open());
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
        QVERIFY(c.open());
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
        QVERIFY(!refused.open());
        QCOMPARE(refused.write("echo lost\n"), qint64(-1));

        QVERIFY(c.open());
        QCOMPARE(runToEof(c, "echo found\n"), QByteArray("found\n"));
    }

    // A link whose server side dies while no command runs is noticed within
    // a bounded time and reported like any lost link; the server takes new
    // logins all the while.
    void idleLinkLossNoticed()
    {
        SSHConnection c(goodAddress());
        QVERIFY(c.open());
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

        QVERIFY(c.open());
        QCOMPARE(runToEof(c, "echo back\n"), QByteArray("back\n"));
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
        QVERIFY(c.open());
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
        QVERIFY(c.open());
        QSignalSpy ready(&c, SIGNAL(readyRead()));
        QSignalSpy eof(&c, SIGNAL(eof()));
        QCOMPARE(c.write("sleep 30\n"), qint64(9));
        QTRY_VERIFY_WITH_TIMEOUT(ready.count() >= 3, 5000);
        QCOMPARE(c.bytesAvailable(), qint64(0));

        c.close();
        QTest::qWait(200);
        QCOMPARE(eof.count(), 0);
        QVERIFY(c.open());
        QCOMPARE(runToEof(c, "echo again\n"), QByteArray("again\n"));
    }
};

QTEST_MAIN(SSHConnectionTest)
#include "tst_sshconnection.moc"
