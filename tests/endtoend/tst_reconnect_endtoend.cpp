#include "VirtualDisplay.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

// The real program with its real plug-ins on a virtual display, against two
// simulated modems that go away and come back on the same ports: node 1 in
// the modem configurator with its USBL and channel tracking windows, node 2
// in a data terminal. Nobody touches the program in between.
class ReconnectEndToEndTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    VirtualDisplay display;
    QProcess program;
    QProcess simulator;
    // What the simulator heard from the program, on the simulator's own log.
    QByteArray heard;
    QString log;

    static QString bin(const QString& name) { return qEnvironmentVariable("OXA_BIN_DIR") + "/" + name; }

    QString logText() const
    {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    // The fixed ports the layout names; every line of the exchange on standard error.
    bool startSimulator()
    {
        heard.clear();
        simulator.start(bin("modemsim"), { "--nodes", "2", "--listen", "127.0.0.1:9200", "--verbose" });
        if (!simulator.waitForStarted())
            return false;
        QElapsedTimer timer;
        timer.start();
        QByteArray out;
        while (out.count('\n') < 2 && timer.elapsed() < 5000) {
            simulator.waitForReadyRead(100);
            out += simulator.readAllStandardOutput();
        }
        return out.contains("127.0.0.1:9200") && out.contains("127.0.0.1:9201");
    }

    bool simulatorHeard(const QByteArray& part)
    {
        heard += simulator.readAllStandardError();
        return heard.contains(part);
    }

    // Waits for `part` in the simulator's log; the milliseconds it took, -1 if it never came.
    qint64 waitToHear(const QByteArray& part, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        if (!QTest::qWaitFor([&] { return simulatorHeard(part); }, ms))
            return -1;
        return timer.elapsed();
    }

    void writeLayout(const QString& config)
    {
        QSettings store(config + "/Halvane/T4R OXA.conf", QSettings::IniFormat);
        store.setValue("config_version", "1.1");
        store.setValue("pos", QPoint(0, 0));
        store.setValue("size", QSize(1270, 740));
        store.beginGroup("__last_layout");
        store.beginWriteArray("services", 2);
        store.setArrayIndex(0);
        store.setValue("name", "Modem configurator");
        store.setValue("interface", "tcp");
        store.setValue("address", "127.0.0.1:9200");
        store.setValue("pos", QPoint(0, 0));
        store.setValue("size", QSize(640, 330));
        store.setValue("USBLTracking", true);
        store.setValue("USBLTracking_pos", QPoint(640, 0));
        store.setValue("USBLTracking_size", QSize(600, 420));
        store.setValue("tracking", true);
        store.setValue("tracking_pos", QPoint(640, 420));
        store.setValue("tracking_size", QSize(600, 280));
        store.setArrayIndex(1);
        store.setValue("name", "Data terminal");
        store.setValue("interface", "tcp");
        store.setValue("address", "127.0.0.1:9201");
        store.setValue("pos", QPoint(0, 330));
        store.setValue("size", QSize(640, 370));
        store.endArray();
        store.endGroup();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        const QString problem = display.start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void cleanupTestCase()
    {
        VirtualDisplay::stop(program);
        VirtualDisplay::stop(simulator);
    }

    void modemsGoneAndBack()
    {
        QVERIFY2(startSimulator(), "modemsim does not start on 9200 and 9201");
        const QString config = dir.filePath("config");
        writeLayout(config);
        log = dir.filePath("oxa.log");
        QProcessEnvironment env = display.environment();
        env.insert("XDG_CONFIG_HOME", config);
        env.insert("HOME", dir.filePath("home"));
        program.setProcessEnvironment(env);
        program.start(bin("oxadesk"), { "-l", log });
        QVERIFY(program.waitForStarted());

        // Everything at work before the modems go.
        QVERIFY(waitToHear("\"127.0.0.1:9200\" host connected", 15000) >= 0);
        QVERIFY(waitToHear("\"127.0.0.1:9201\" host connected", 5000) >= 0);
        for (const char* title : { "Modem configurator (Modem #1)", "Modem configurator USBL",
                                   "Modem configurator Tracking", "Data terminal (Modem #2)" })
            QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QString("Window title:  \"%1\"").arg(title)), 10000);
        QVERIFY(waitToHear("+++AT?UP", 5000) >= 0);
        QVERIFY(waitToHear("+++AT?T\\n", 5000) >= 0);
        QTcpSocket live;
        live.connectToHost(QHostAddress::LocalHost, 9800);
        QVERIFY(live.waitForConnected(3000));
        QTRY_VERIFY_WITH_TIMEOUT(live.canReadLine(), 10000);
        QVERIFY(live.readLine().startsWith("$"));

        // The modems go away; the program notices and keeps trying (each
        // service opens its modem again at least twice) while nobody acts.
        const int openedBefore = logText().count("Service: Opening modem");
        const int connectedBefore = logText().count("updateStatus: Connected");
        simulator.kill();
        QVERIFY(simulator.waitForFinished(5000));
        QTRY_VERIFY_WITH_TIMEOUT(logText().count("Service: Opening modem") >= openedBefore + 4, 15000);

        // Back on the same ports: both links are made again within five
        // seconds, the windows' polls reach node 1 again, and new fixes go out.
        live.readAll();
        QVERIFY2(startSimulator(), "modemsim does not start again on 9200 and 9201");
        QElapsedTimer back;
        back.start();
        QVERIFY(waitToHear("\"127.0.0.1:9200\" host connected", 5000) >= 0);
        const qint64 first = back.elapsed();
        QVERIFY(waitToHear("\"127.0.0.1:9201\" host connected", int(qMax<qint64>(0, 5000 - first))) >= 0);
        const qint64 second = back.elapsed();
        QVERIFY2(first <= 5000 && second <= 5000, qPrintable(QString("%1 ms, %2 ms").arg(first).arg(second)));
        // Both service windows say so: their lamps are on again.
        QTRY_VERIFY_WITH_TIMEOUT(logText().count("updateStatus: Connected") >= connectedBefore + 2,
                                 int(qMax<qint64>(0, 5000 - back.elapsed())));
        const qint64 windows = back.elapsed();
        qInfo("links back %lld ms (node 1) and %lld ms (node 2) after the modems, both windows connected after %lld ms",
              first, second, windows);
        QVERIFY(waitToHear("+++AT?UP", 5000) >= 0);
        QVERIFY(waitToHear("+++AT?T\\n", 5000) >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(live.canReadLine(), 10000);
        QVERIFY(live.readLine().startsWith("$"));
        QVERIFY(!logText().contains("Can't write"));
        QCOMPARE(program.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(ReconnectEndToEndTest)
#include "tst_reconnect_endtoend.moc"
