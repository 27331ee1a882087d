#include "PeerRegistry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

// The suite's SSH fixture leaves the machine as it found it: no account, no
// process, no file in the temporary folder; also when the test that used it
// was killed, once the next test has used it.
class SshFixtureTest : public QObject
{
    Q_OBJECT

private:
    struct Run
    {
        qint64 listener = 0;
        qint64 session = 0;
        QString marker;
    };

    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A process that still holds anything: there, and no zombie.
    static bool alive(qint64 pid)
    {
        const QByteArray stat = contents(QString("/proc/%1/stat").arg(pid));
        return !stat.isEmpty() && stat.mid(stat.lastIndexOf(')') + 2, 1) != "Z";
    }

    // Starts a run of the fixture with `temp` as its temporary folder; fills
    // `run` once it has logged in and started its command.
    static void start(QProcess& p, const QString& temp, Run& run)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", temp);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationDirPath() + "/sshfixturerun", QStringList());
        QVERIFY(p.waitForStarted());
        QMap<QString, QString> seen;
        while (seen.size() < 3 && (p.canReadLine() || p.waitForReadyRead(20000))) {
            const QString line = QString::fromLatin1(p.readLine()).trimmed();
            seen.insert(line.section(' ', 0, 0), line.section(' ', 1));
        }
        QCOMPARE(seen.size(), 3);
        run = { seen.value("listener").toLongLong(), seen.value("session").toLongLong(), seen.value("marker") };
        QVERIFY(alive(run.listener));
        QVERIFY(alive(run.session));
        QVERIFY(PeerRegistry::processesOf(run.marker).contains(run.session));
    }

private slots:
    void nothingLeftBehind_data()
    {
        QTest::addColumn<bool>("killedBefore");
        QTest::newRow("a run that ends") << false;
        QTest::newRow("a run killed, then a run that ends") << true;
    }
    void nothingLeftBehind()
    {
        QFETCH(bool, killedBefore);
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QByteArray accounts = contents("/etc/passwd");
        QVERIFY(!accounts.isEmpty());
        QList<Run> runs;

        if (killedBefore) {
            QProcess killed;
            Run run;
            start(killed, temp.path(), run);
            if (QTest::currentTestFailed())
                return;
            ::kill(pid_t(killed.processId()), SIGKILL);
            QVERIFY(killed.waitForFinished());
            // The server dies with its test; its session's command does not.
            QTRY_VERIFY(!alive(run.listener));
            QVERIFY(alive(run.session));
            QVERIFY(!QDir(temp.path()).isEmpty());
            runs << run;
        }

        QProcess ending;
        Run run;
        start(ending, temp.path(), run);
        if (QTest::currentTestFailed())
            return;
        runs << run;
        ending.closeWriteChannel();
        QVERIFY(ending.waitForFinished(20000));
        QCOMPARE(ending.exitCode(), 0);

        for (const Run& r : runs) {
            QTRY_VERIFY(!alive(r.listener));
            QVERIFY(!alive(r.session));
            QCOMPARE(PeerRegistry::processesOf(r.marker), QList<qint64>());
        }
        QCOMPARE(contents("/etc/passwd"), accounts);
        QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(SshFixtureTest)
#include "tst_sshfixture.moc"
