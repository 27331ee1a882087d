/*
 * Runs the real program through DesktopBench with its MQTT bridge switched on towards a local
 * broker, and watches the published topics with an MqttSubscriber. The settings are written into
 * the config directory before the program is started with it; the user's steps are key presses
 * sent to its windows, found by title. The checks follow one session in order: bridge online, link
 * up with an acoustic status, link down after Close all, and bridge offline after quitting.
 */
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "DesktopBench.h"
#include "MqttBroker.h"
#include "MqttSubscriber.h"

// The real program with its MQTT bridge switched on, a real broker and the
// modem simulator: a service window opened by the user is bridged, and its
// link reported down when the window closes.
class ServicesBridgeTest : public QObject
{
    Q_OBJECT

private:
    // Holds the config directory given to the program.
    QTemporaryDir home;
    DesktopBench bench;

private slots:
    void initTestCase()
    {
        // An empty string means the bench started; otherwise QCOMPARE shows the problem text.
        QCOMPARE(bench.start(), QString());
    }

    void serviceWindowBridgedWhileOpen()
    {
        MqttBroker broker;
        QCOMPARE(broker.start(), QString());
        // "#" takes every topic under desk/bench.
        MqttSubscriber subscriber(broker, { "desk/bench/#" });
        QCOMPARE(subscriber.start(), QString());

        const QString config = home.filePath("config");
        bench.seedHistory(config);
        {
            // The block ends the QSettings object, which writes the values to the file before the
            // program is started.
            QSettings settings(config + "/Halvane/T4R OXA.conf", QSettings::IniFormat);
            settings.setValue("bridge/enabled", true);
            settings.setValue("bridge/port", broker.port());
            // With this prefix and station, topics begin with "desk/bench", as the subscriber's
            // filter expects.
            settings.setValue("bridge/topicPrefix", "desk");
            settings.setValue("bridge/station", "bench");
        }
        QProcess program;
        bench.startProgram(program, config);
        QVERIFY(program.waitForStarted());
        // Return accepts the connection dialog that opens at start.
        QVERIFY(bench.display.press(bench.display.windowOf("New connection configuration"), "Return"));

        // The link's topic joins interface and address, with "_" in place of ":" before the port.
        const QString link = "desk/bench/tcp-127.0.0.1_" + QString::number(bench.modemPort());
        QVERIFY(!subscriber.waitFor("desk/bench/bridge", { { "bridge", "online" } }).isEmpty());
        QVERIFY(!subscriber.waitFor(link + "/state", { { "link", "up" } }).isEmpty());
        QVERIFY(!subscriber.waitFor(link + "/status", { { "acoustic", "ONLINE STABLE" } }).isEmpty());

        // Window > Close all: the modem goes, and says so.
        const QString mainWindow = bench.display.windowOf("T4R-OXA 1.2.3");
        // alt+w opens the Window menu and Return picks its highlighted item, Close all.
        QVERIFY(bench.display.press(mainWindow, "alt+w"));
        QVERIFY(bench.display.press(mainWindow, "Return"));
        QVERIFY(!subscriber.waitFor(link + "/state", { { "link", "down" } }).isEmpty());
        QVERIFY(bench.display.press(mainWindow, "ctrl+q"));
        // ctrl+q quits; a clean exit within 10 s must still leave the bridge's offline message on
        // the broker.
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(!subscriber.waitFor("desk/bench/bridge", { { "bridge", "offline" } }).isEmpty());
    }
};

QTEST_MAIN(ServicesBridgeTest)
#include "tst_services_bridge.moc"
