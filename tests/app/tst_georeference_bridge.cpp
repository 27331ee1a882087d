/*
 * Runs a USBL window and the program's MQTT bridge against the real simulator and a real broker,
 * and checks that a fix georeferenced from NMEA sensor datagrams is published with the same
 * position the window recorded. Each data row starts its own broker and subscriber, and points the
 * bridge at them through a separate INI store. It saves a UDP NMEA sensor source into the default
 * settings and starts a two-node simulator. It then waits for the bridge and the main service's
 * link to come up, and for attitude to arrive, before it attaches the USBL window. The
 * georeferenced message is checked against the panel's first track point, and its counter is
 * looked up again on the relative topic.
 */
#include "AbstractConnection.h"
#include "AbstractService.h"
#include "AbstractServiceWidget.h"
#include "BridgeTopics.h"
#include "GeoreferencePanel.h"
#include "Modem.h"
#include "MqttBroker.h"
#include "MqttSubscriber.h"
#include "NmeaSentence.h"
#include "QuietLog.h"
#include "SensorSource.h"
#include "ServiceBridge.h"
#include "SimulatorProcess.h"
#include "TcpConnection.h"
#include "TrackRecorder.h"
#include "USBLTracking.h"
#include "VesselSensors.h"

#include <QAction>
#include <QCheckBox>
#include <QMdiArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

// A main service of its own: a modem on a TCP link, nothing else.
class MainService : public AbstractService
{
    Q_OBJECT

public:
    AbstractService* createInstance() override { return new MainService; }
};

// The least a window needs to show a service in the area.
class ServiceHolder : public AbstractServiceWidget
{
    Q_OBJECT

public:
    explicit ServiceHolder(AbstractService* service) { setService(service); }
    // Reparenting ties the service to the holder, so it is deleted with the window and not left to
    // the test.
    void setService(AbstractService* service) override
    {
        m_service = service;
        service->setParent(this);
    }
};

// The program's bridge and a USBL window placing the real simulator's fixes
// on the earth by NMEA datagrams from loopback: each placed fix reaches a
// real broker under the main service's link, as the window placed it.
class GeoreferenceBridgeTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Default-constructed QSettings then read and write INI files inside the temporary folder,
        // and HOME points there too, so the sensor source saved below never reaches the user's own
        // settings.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        qputenv("HOME", dir.path().toLocal8Bit());
    }

    void placedFixPublished_data()
    {
        QTest::addColumn<bool>("compensated");
        QTest::addColumn<QByteArray>("headingSentence");
        QTest::addColumn<QJsonValue>("heading");
        QTest::newRow("device frame, heading east") << false << NmeaSentence::compose("HEHDT,90.0,T") << QJsonValue(90.0);
        // The modem turned the fix to north itself: no heading is needed, and
        // none is known.
        QTest::newRow("motion compensated, no heading") << true << QByteArray() << QJsonValue();
    }

    void placedFixPublished()
    {
        QFETCH(bool, compensated);
        QFETCH(QByteArray, headingSentence);
        QFETCH(QJsonValue, heading);
        QuietLog quiet("oxa.posplot");

        MqttBroker broker;
        QCOMPARE(broker.start(), QString());
        MqttSubscriber subscriber(broker, { "oxa/desk/#" });
        QCOMPARE(subscriber.start(), QString());
        QSettings store(dir.filePath("store.ini"), QSettings::IniFormat);
        store.setValue("bridge/enabled", true);
        store.setValue("bridge/port", broker.port());
        store.setValue("bridge/station", "desk");

        // Binding to port 0 lets the system pick a free loopback port. The socket is closed
        // straight away so that the sensor source can bind that port itself.
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
        SensorSource source;
        source.kind = SensorSource::NmeaUdp;
        source.port = probe.localPort();
        probe.close();
        QSettings settings;
        // Cleared first so that the second row does not inherit the first row's saved values.
        settings.clear();
        source.save(settings);

        SimulatorProcess simulator({ "--nodes", "2" });
        QVERIFY2(simulator.start(), "modemsim did not start");

        QMdiArea area;
        QAction action("MQTT bridge...");
        ServiceBridge bridge(&area, &action, &store, nullptr);
        // The bridge reports "online" only once it is connected, so publications that follow are
        // not lost.
        QVERIFY(!subscriber.waitFor("oxa/desk/bridge", { { "bridge", "online" } }).isEmpty());

        auto* main = new MainService;
        main->setModem(new Modem(new TcpConnection(simulator.tcpAddress(1))));
        area.addSubWindow(new ServiceHolder(main));
        main->start();
        const AbstractConnection* connection = main->modem->connection();
        const QString link
            = "oxa/desk/" + BridgeTopics::linkName(connection->interfaceName(), connection->address());
        QVERIFY(!subscriber.waitFor(link + "/state", { { "link", "up" } }).isEmpty());

        auto* usbl = new USBLTracking;
        usbl->findChild<QCheckBox*>("motionCompensationCheckBox")->setChecked(compensated);
        auto* panel = usbl->findChild<GeoreferencePanel*>();
        panel->setOn(true);
        QUdpSocket sender;
        QTimer sensors;
        // Every 100 ms: the GGA position 5954.00000 N, 01042.00000 E is 59°54′ and 10°42′ in
        // degrees-and-minutes, that is 59.9 and 10.7, the vessel values checked below; pitch and
        // roll are zero; the heading sentence is empty in the compensated row.
        connect(&sensors, &QTimer::timeout, &sender, [&] {
            const QByteArray datagram
                = NmeaSentence::compose("GPGGA,081542.00,5954.00000,N,01042.00000,E,1,08,0.9,10.0,M,,M,,")
                + headingSentence + NmeaSentence::compose("IIXDR,A,0.0,D,PTCH,A,0.0,D,ROLL");
            sender.writeDatagram(datagram, QHostAddress::LocalHost, source.port);
        });
        sensors.start(100);
        // The USBL window is attached only after attitude is known, so its first fix can already
        // be placed.
        QTRY_VERIFY_WITH_TIMEOUT(panel->sensors()->state().hasAttitude(panel->sensors()->nowMs(), 1000), 10000);
        main->setUSBLTrackingService(usbl);
        area.addSubWindow(new ServiceHolder(usbl));
        usbl->reset();

        const QJsonObject published = subscriber.waitFor(link + "/usbl/geo");
        QVERIFY2(!published.isEmpty(), "no georeferenced fix on the broker");
        QVERIFY(!panel->track().points().isEmpty());
        const TrackPoint placed = panel->track().points().first();
        // Small tolerances allow for the rounding a JSON round trip may add.
        QVERIFY(qAbs(published.value("latitude").toDouble() - placed.latitude) < 1e-7);
        QVERIFY(qAbs(published.value("longitude").toDouble() - placed.longitude) < 1e-7);
        QVERIFY(qAbs(published.value("depth_m").toDouble() - placed.depth) < 1e-3);
        QVERIFY(qAbs(published.value("vessel_latitude").toDouble() - 59.9) < 1e-7);
        QVERIFY(qAbs(published.value("vessel_longitude").toDouble() - 10.7) < 1e-7);
        QCOMPARE(published.value("vessel_heading"), heading);
        QVERIFY(published.contains("time"));
        // The same fix, relative, went out under its counter.
        const int fix = published.value("fix").toInt();
        QVERIFY(fix != 0);
        QVERIFY(!subscriber.waitFor(link + "/usbl", { { "fix", fix } }).isEmpty());
    }
};

// QTEST_MAIN creates a QApplication, which the widgets in this test need.
QTEST_MAIN(GeoreferenceBridgeTest)
#include "tst_georeference_bridge.moc"
