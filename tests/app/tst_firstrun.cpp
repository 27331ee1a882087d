#include "VirtualDisplay.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

// The README's run command on a machine where it has never run: the script
// starts the simulator and the program on a settings store of its own, and
// the user sees the suite at work without typing anything.
class FirstRunTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    VirtualDisplay display;
    QProcess script;

    QString logText(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }


private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        const QString problem = display.start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void suiteAtWork()
    {
        // A build folder of its own, so that the run's settings store is new
        // and the developer's is left alone; the programs are this build's.
        const QString build = dir.filePath("build");
        QVERIFY(QDir().mkpath(build));
        QVERIFY(QFile::link(qEnvironmentVariable("OXA_BIN_DIR"), build + "/bin"));
        const QString home = dir.filePath("home");
        QVERIFY(QDir().mkpath(home));
        const QString log = dir.filePath("oxa.log");

        QProcessEnvironment env = display.environment();
        env.insert("OXA_BUILD_DIR", build);
        env.insert("OXA_RUN_NO_BUILD", "1");
        env.insert("HOME", home);
        script.setProcessEnvironment(env);
        script.setProcessChannelMode(QProcess::ForwardedChannels);
        script.start("bash", { OXA_SOURCE_DIR "/scripts/run.sh", "-l", log });
        QVERIFY(script.waitForStarted());

        QTRY_VERIFY_WITH_TIMEOUT(logText(log).contains("Window title:  \"Modem configurator (Modem #1)\""), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(logText(log).contains("Window title:  \"Modem configurator (Modem #2)\""), 15000);
        QVERIFY(logText(log).contains("Window title:  \"Modem configurator USBL\""));
        QVERIFY(!logText(log).contains("Creating connection"));

        // The tracking window plots node 2's fixes and serves each on port 9800.
        QTRY_VERIFY_WITH_TIMEOUT(logText(log).contains("Received USBL: "), 10000);
        QTcpSocket live;
        live.connectToHost(QHostAddress::LocalHost, 9800);
        QVERIFY(live.waitForConnected(3000));
        QTRY_VERIFY_WITH_TIMEOUT(live.canReadLine(), 5000);
        QVERIFY(live.readLine().startsWith("$"));

        // Quitting keeps the layout for the next run.
        QVERIFY(display.press(display.windowOf("T4R-OXA 1.2.3"), "ctrl+q"));
        QVERIFY(script.waitForFinished(10000));
        QCOMPARE(script.exitCode(), 0);
        QSettings store(build + "/run-settings/Halvane/T4R OXA.conf", QSettings::IniFormat);
        QCOMPARE(store.value("__last_layout/services/size").toInt(), 2);
        QCOMPARE(store.value("__last_layout/services/1/USBLTracking").toBool(), true);
        QVERIFY(!(QFile::permissions(store.fileName()) & (QFile::ReadGroup | QFile::ReadOther)));
    }

    // A run that failed half-way leaves nothing behind: the script's
    // children (the program and the simulator), then the script.
    void cleanupTestCase()
    {
        if (script.state() == QProcess::NotRunning)
            return;
        QProcess children;
        children.start("pkill", { "-TERM", "-P", QString::number(script.processId()) });
        children.waitForFinished();
        VirtualDisplay::stop(script);
    }
};

QTEST_GUILESS_MAIN(FirstRunTest)
#include "tst_firstrun.moc"
