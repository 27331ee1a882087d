#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "MqttBroker.h"
#include "MqttSubscriber.h"
#include "VirtualDisplay.h"

// The real program with its MQTT bridge switched on, a real broker and the
// modem simulator: a service window opened by the user is bridged, and its
// link reported down when the window closes.
class ServicesBridgeTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir home;
    VirtualDisplay display;
    QProcess simulator;
    quint16 modemPort = 0;

private slots:
    void initTestCase()
    {
        const QString problem = display.start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        simulator.start(qEnvironmentVariable("OXA_BIN_DIR") + "/modemsim", { "--listen", "127.0.0.1:0" });
        QVERIFY2(simulator.waitForStarted(), "modemsim does not start");
        QTRY_VERIFY_WITH_TIMEOUT(simulator.canReadLine(), 5000);
        const QRegularExpressionMatch m
            = QRegularExpression("tcp 127\\.0\\.0\\.1:(\\d+)").match(QString::fromLatin1(simulator.readLine()));
        QVERIFY(m.hasMatch());
        modemPort = m.captured(1).toUShort();
    }

    void cleanupTestCase() { VirtualDisplay::stop(simulator); }

    void serviceWindowBridgedWhileOpen()
    {
        MqttBroker broker;
        QCOMPARE(broker.start(), QString());
        MqttSubscriber subscriber(broker, { "desk/bench/#" });
        QCOMPARE(subscriber.start(), QString());

        const QString config = home.filePath("config");
        {
            QSettings settings(config + "/Halvane/T4R OXA.conf", QSettings::IniFormat);
            settings.setValue("config_version", "1.1");
            settings.setValue("history/tcp/names", QStringList({ "127.0.0.1" }));
            settings.setValue("history/tcp/ports", QStringList({ QString::number(modemPort) }));
            settings.setValue("history/last_service", "Fake service");
            settings.setValue("history/last_tab", 0);
            settings.setValue("bridge/enabled", true);
            settings.setValue("bridge/port", broker.port());
            settings.setValue("bridge/topicPrefix", "desk");
            settings.setValue("bridge/station", "bench");
        }
        QProcess program;
        QProcessEnvironment env = display.environment();
        env.insert("XDG_CONFIG_HOME", config);
        program.setProcessEnvironment(env);
        program.start(QCoreApplication::applicationDirPath() + "/oxadesk", QStringList());
        QVERIFY(program.waitForStarted());
        QVERIFY(display.press(display.windowOf("New connection configuration"), "Return"));

        const QString link = "desk/bench/tcp-127.0.0.1_" + QString::number(modemPort);
        QVERIFY(!subscriber.waitFor("desk/bench/bridge", { { "bridge", "online" } }).isEmpty());
        QVERIFY(!subscriber.waitFor(link + "/state", { { "link", "up" } }).isEmpty());
        QVERIFY(!subscriber.waitFor(link + "/status", { { "acoustic", "ONLINE STABLE" } }).isEmpty());

        // Window > Close all: the modem goes, and says so.
        const QString mainWindow = display.windowOf("T4R-OXA 1.2.3");
        QVERIFY(display.press(mainWindow, "alt+w"));
        QVERIFY(display.press(mainWindow, "Return"));
        QVERIFY(!subscriber.waitFor(link + "/state", { { "link", "down" } }).isEmpty());
        QVERIFY(display.press(mainWindow, "ctrl+q"));
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(!subscriber.waitFor("desk/bench/bridge", { { "bridge", "offline" } }).isEmpty());
    }
};

QTEST_MAIN(ServicesBridgeTest)
#include "tst_services_bridge.moc"
