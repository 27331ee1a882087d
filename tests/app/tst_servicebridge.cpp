#include "MqttBroker.h"
#include "MqttSubscriber.h"
#include "ServiceBridge.h"

#include <QAction>
#include <QMdiArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// The program's bridge follows its stored settings: on while they say so,
// telling the user how it fares, and off, saying so on the broker, when
// they are switched off.
class ServiceBridgeTest : public QObject
{
    Q_OBJECT

private slots:
    void followsItsSettings()
    {
        MqttBroker broker;
        QCOMPARE(broker.start(), QString());
        broker.kill(); // known port, nobody there yet
        QTemporaryDir dir;
        QSettings store(dir.filePath("store.ini"), QSettings::IniFormat);
        store.setValue("bridge/enabled", true);
        store.setValue("bridge/port", broker.port());
        store.setValue("bridge/station", "desk");
        QMdiArea area;
        QAction action("MQTT bridge...");
        ServiceBridge bridge(&area, &action, &store, nullptr);
        QVERIFY(bridge.bridge().isStarted());
        QVERIFY2(bridge.stateText().startsWith("Waiting for the broker"), qPrintable(bridge.stateText()));

        QCOMPARE(broker.start(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(bridge.stateText().startsWith("Connected to the broker"), 20000);
        MqttSubscriber subscriber(broker, { "oxa/desk/bridge" });
        QCOMPARE(subscriber.start(), QString());
        QVERIFY(!subscriber.waitFor("oxa/desk/bridge", { { "bridge", "online" } }).isEmpty());

        store.setValue("bridge/enabled", false);
        bridge.apply();
        QCOMPARE(bridge.stateText(), QString("The bridge is off."));
        QVERIFY(!subscriber.waitFor("oxa/desk/bridge", { { "bridge", "offline" } }).isEmpty());
    }
};

QTEST_MAIN(ServiceBridgeTest)
#include "tst_servicebridge.moc"
