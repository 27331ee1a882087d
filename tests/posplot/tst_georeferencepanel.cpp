/*
 * Exercises the georeferencing panel of the USBL tracking window end to end. Each test gets a
 * fresh settings store in a temporary directory, a UDP NMEA sensor source saved on a free loopback
 * port, and a new window built from those settings; cleanup destroys the window again. Tests feed
 * the vessel by sending composed NMEA sentences to that port and push device fixes through
 * usblAvailableSlot. They then read the panel's track, labels, north-up plot, TCP output and
 * settings dialog. vesselOnStation only succeeds after the panel has been switched on, because the
 * sensors are not listened to before that.
 */
#include "ClippedWidgets.h"
#include "GeoTrackPlot.h"
#include "GeoreferencePanel.h"
#include "GeoreferenceSettingsDialog.h"
#include "GeoreferenceSetup.h"
#include "LocalTangentPlane.h"
#include "ModalAnswerer.h"
#include "PaintCounter.h"
#include "NmeaSentence.h"
#include "QuietLog.h"
#include "SensorSource.h"
#include "TrackRecorder.h"
#include "USBLTracking.h"
#include "USBLTrackingPlot.h"
#include "VesselSensors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <qwt_plot_curve.h>

namespace {
// The vessel position carried by the GGA sentence in vesselOnStation: 5954.00000 N is 59° 54' =
// 59.9°, and 01042.00000 E is 10° 42' = 10.7°.
constexpr double Latitude = 59.9;
constexpr double Longitude = 10.7;

// Binding to port 0 makes the system pick an unused port; the probe closes when it goes out of
// scope, so the port is only likely, not certain, to be free when the caller binds it later.
quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// Same approach as freeUdpPort, for a listening TCP port.
quint16 freeTcpPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace

// The USBL window with georeferencing, its vessel fed by NMEA datagrams on
// loopback as a ship's sensors would send them.
class GeoreferencePanelTest : public QObject
{
    Q_OBJECT

private:
    // Holds the INI files that QSettings writes during the run, set up in initTestCase.
    QTemporaryDir settingsDir;
    // Rebuilt in init and destroyed in cleanup, so each test's window reads the settings that test
    // stored.
    QScopedPointer<USBLTracking> window;
    // The loopback port saved as the sensor source in init; sendSentences writes to it.
    quint16 sensorPort = 0;
    // Used only to send datagrams to sensorPort.
    QUdpSocket sender;

    // A missing object name aborts the whole run with qFatal rather than failing a single test.
    template <typename T>
    T* child(const char* name) const
    {
        T* widget = window->findChild<T*>(name);
        if (!widget)
            qFatal("no %s", name);
        return widget;
    }
    GeoreferencePanel* panel() const { return child<GeoreferencePanel>("georeferencePanel"); }
    // Non-breaking spaces become plain spaces so checks can look for text such as " N".
    QString label(const char* name) const { return child<QLabel>(name)->text().replace(QChar::Nbsp, ' '); }

    void sendSentences(const QList<QByteArray>& bodies)
    {
        // Every body is wrapped by NmeaSentence::compose, and all of them go out together as one
        // datagram.
        QByteArray datagram;
        for (const QByteArray& body : bodies)
            datagram += NmeaSentence::compose(body);
        sender.writeDatagram(datagram, QHostAddress::LocalHost, sensorPort);
    }

    // Position, heading 90 and level attitude until the window has them all.
    void vesselOnStation()
    {
        const VesselSensors* sensors = panel()->sensors();
        // All three sentences are resent on every retry, since a datagram sent before the window's
        // socket is bound is lost. The wait ends once position, heading and attitude are each no
        // more than 3000 ms old by the sensors' own clock, or fails after 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                sendSentences({ "GPGGA,081542.00,5954.00000,N,01042.00000,E,1,08,0.9,10.0,M,,M,,", "HEHDT,90.0,T",
                                "IIXDR,A,0.0,D,PTCH,A,0.0,D,ROLL" });
                const qint64 now = sensors->nowMs();
                const VesselState state = sensors->state();
                return state.hasPosition(now, 3000) && state.hasHeading(now, 3000) && state.hasAttitude(now, 3000);
            }(),
            10000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(settingsDir.isValid());
        // With INI as the default format, a plain QSettings() in the tests and in the window lands
        // in settingsDir.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    }

    void init()
    {
        QSettings settings;
        // Nothing stored by the previous test survives into this one.
        settings.clear();
        sensorPort = freeUdpPort();
        SensorSource source;
        source.kind = SensorSource::NmeaUdp;
        source.host = "127.0.0.1";
        source.port = sensorPort;
        source.save(settings);
        // The window is built after the source is saved, so it picks up this test's port.
        window.reset(new USBLTracking);
    }

    void cleanup() { window.reset(); }

    void offUntilTicked()
    {
        // With georeferencing off, north up stays disabled and a fix reaches only the ordinary
        // USBL plot (one fix there, none in the geo track).
        QCheckBox* on = child<QCheckBox>("georeferenceCheckBox");
        QVERIFY(!on->isChecked());
        QVERIFY(!child<QCheckBox>("northUpCheckBox")->isEnabled());
        window->usblAvailableSlot(1, 2, 0, 100, -50);
        QCOMPARE(panel()->track().points().size(), 0);
        QCOMPARE(window->findChild<USBLTrackingPlot*>("usblTrackingPlot")->fixCount(), 1);
        // Nobody listens for the sensors before the user asks.
        QUdpSocket taken;
        QVERIFY(taken.bind(QHostAddress::LocalHost, sensorPort));
    }

    // 100 m ahead of a vessel heading east with the transducer 10 m aft of the
    // antenna: 90 m east of the antenna.
    void placesTheFixOnTheEarth()
    {
        GeoreferenceSetup setup;
        // Transducer 10 m aft of the antenna. The setup is stored before the panel is switched on,
        // and the expected 90 m assumes the panel applies this lever arm.
        setup.transform.leverForward = -10;
        QSettings settings;
        setup.save(settings);
        panel()->setOn(true);
        vesselOnStation();

        // The last three values match device(starboard, ahead, up) in the Georeferencer test.
        // Heading 90 turns 100 ahead into east, and the -10 lever gives 100 - 10 = 90 east; up -50
        // gives depth 50.
        window->usblAvailableSlot(1, 2, 0, 100, -50);
        QCOMPARE(panel()->track().points().size(), 1);
        const TrackPoint fix = panel()->track().points().at(0);
        // A plane centred on the vessel's position turns the fix back into metres east and north
        // of it.
        const LocalTangentPlane plane(Latitude, Longitude);
        QVERIFY(qAbs(plane.eastOf(fix.longitude) - 90) < 0.01);
        QVERIFY(qAbs(plane.northOf(fix.latitude)) < 0.01);
        QVERIFY(qAbs(fix.depth - 50) < 0.01);
        QCOMPARE(fix.vesselLatitude, Latitude);
        // The target is shown in degrees and minutes with a hemisphere letter; the vessel label is
        // in decimal degrees with six places.
        QVERIFY2(label("geoTargetLabel").contains("59\u00b0 54") && label("geoTargetLabel").contains(" N"),
                 qPrintable(label("geoTargetLabel")));
        QVERIFY2(label("geoVesselLabel").contains("10.700000\u00b0 E"), qPrintable(label("geoVesselLabel")));

        // North up: the same fix, metres east of the vessel.
        child<QCheckBox>("northUpCheckBox")->setChecked(true);
        // Ticking north up swaps the plots: the GeoTrackPlot appears and the USBL plot is hidden.
        // Positions there are metres from the vessel, which sits at the origin.
        GeoTrackPlot* north = panel()->trackPlot();
        QVERIFY(!north->isHidden());
        QVERIFY(window->findChild<USBLTrackingPlot*>("usblTrackingPlot")->isHidden());
        QVERIFY(qAbs(north->newestTarget().x() - 90) < 0.01);
        QCOMPARE(north->newestVessel(), QPointF(0, 0));
        child<QCheckBox>("northUpCheckBox")->setChecked(false);
        QVERIFY(north->isHidden());
    }

    // A flood of fixes is drawn north up a few times a second, the last
    // picture with the last fix.
    void northUpViewKeepsPace()
    {
        // Keeps this log category quiet for the duration of the test.
        QuietLog quiet("oxa.posplot");
        panel()->setOn(true);
        vesselOnStation();
        child<QCheckBox>("northUpCheckBox")->setChecked(true);
        // The window must be shown and exposed for the canvas to paint at all, so paints can be
        // counted.
        window->resize(700, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        GeoTrackPlot* north = panel()->trackPlot();
        PaintCounter paints;
        north->canvas()->installEventFilter(&paints);

        QElapsedTimer clock;
        clock.start();
        int key = 0;
        // For one second, fixes are pushed as fast as the loop runs, each one different.
        // processEvents lets pending replots run between them.
        while (clock.elapsed() < 1000) {
            ++key;
            window->usblAvailableSlot(key, 2, key % 100, key % 37, -10);
            QCoreApplication::processEvents();
        }
        // Finds the red curve holding one sample, taken as the newest-target marker; a NaN point
        // is returned when no such curve exists.
        const auto newestDrawn = [north] {
            for (QwtPlotItem* item : north->itemList(QwtPlotItem::Rtti_PlotCurve)) {
                auto* curve = static_cast<QwtPlotCurve*>(item);
                if (curve->pen().color() == Qt::red && curve->dataSize() == 1)
                    return curve->sample(0);
            }
            return QPointF(qQNaN(), qQNaN());
        };
        // Retries until the picture shows the last fix, so a replot that was held back must still
        // happen after the flood stops.
        QTRY_COMPARE(newestDrawn(), north->newestTarget());
        const qint64 elapsed = clock.elapsed();
        // Fewer than about a hundred fixes would not stress the replot throttle enough for the
        // paint count to mean anything.
        QVERIFY2(key > 100, qPrintable(QString("only %1 fixes").arg(key)));
        // Paints are bounded by one per MinReplotIntervalMs plus two spare, using integer
        // division. For example, if the interval were 250 ms and 1100 ms had elapsed, the bound
        // would be 4 + 2 = 6.
        QVERIFY2(paints.count <= elapsed / USBLTrackingPlot::MinReplotIntervalMs + 2,
                 qPrintable(QString("%1 paints for %2 fixes in %3 ms").arg(paints.count).arg(key).arg(elapsed)));
    }

    void missingSensorMakesNoFix_data()
    {
        // Each row leaves out one of the three sentences; the problem is a word the status label
        // must then contain.
        QTest::addColumn<QList<QByteArray>>("sentences");
        QTest::addColumn<QString>("problem");
        QTest::newRow("no heading") << QList<QByteArray> {
            "GPGGA,081542.00,5954.00000,N,01042.00000,E,1,08,0.9,10.0,M,,M,,", "IIXDR,A,0.0,D,PTCH,A,0.0,D,ROLL"
        } << "heading";
        QTest::newRow("no attitude") << QList<QByteArray> {
            "GPGGA,081542.00,5954.00000,N,01042.00000,E,1,08,0.9,10.0,M,,M,,", "HEHDT,90.0,T"
        } << "pitch";
        QTest::newRow("no position") << QList<QByteArray> { "HEHDT,90.0,T", "IIXDR,A,0.0,D,PTCH,A,0.0,D,ROLL" }
                                     << "position";
    }

    void missingSensorMakesNoFix()
    {
        QFETCH(QList<QByteArray>, sentences);
        QFETCH(QString, problem);
        panel()->setOn(true);
        QSignalSpy updates(panel()->sensors(), &VesselSensors::updated);
        // The comma expression resends the batch until at least one updated signal has arrived per
        // sentence in it. Only then is the fix pushed, and it must be refused.
        QTRY_VERIFY_WITH_TIMEOUT((sendSentences(sentences), updates.size() >= sentences.size()), 10000);
        window->usblAvailableSlot(1, 2, 0, 100, -50);
        QCOMPARE(panel()->track().points().size(), 0);
        QVERIFY2(label("geoStatusLabel").contains(problem), qPrintable(label("geoStatusLabel")));
    }

    // The output opens with georeferencing and closes with it.
    void nmeaOutputFollowsTheSwitch()
    {
        GeoreferenceSetup setup;
        // A free TCP port and talker YX are stored before switching on, so the output opens with
        // them.
        setup.output.tcpPort = freeTcpPort();
        setup.output.talker = "YX";
        QSettings settings;
        setup.save(settings);
        panel()->setOn(true);
        vesselOnStation();
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, setup.output.tcpPort);
        QVERIFY(client.waitForConnected(5000));
        // Fixes go out until the server has counted the client in.
        int key = 1;
        // Each retry pushes another fix with a new key until a line is readable, since fixes sent
        // before the server has counted the client in never reach it.
        QTRY_VERIFY((window->usblAvailableSlot(key++, 2, 0, 100, -50), client.canReadLine()));
        const NmeaSentence gga = NmeaSentence::parse(client.readLine());
        QVERIFY2(gga.isValid(), qPrintable(gga.reason()));
        // The first line out must be a valid GGA sentence carrying the configured talker.
        QCOMPARE(gga.talker() + gga.type(), QByteArray("YXGGA"));

        panel()->setOn(false);
        // Switching off must close the client's connection and stop listening, so a fresh
        // connection attempt within 5 s fails.
        QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);
        QTcpSocket late;
        late.connectToHost(QHostAddress::LocalHost, setup.output.tcpPort);
        QVERIFY(!late.waitForConnected(5000));
    }

    void setupRoundTrip_data()
    {
        // Each row stores one raw value under georeference/<key> and gives the text the loaded
        // field must read. For example, talker "G" loads as "GP", port 70000 as 0, staleMs 0 as
        // 100, and host "nowhere" as 127.0.0.1.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("talker of one letter") << "talker" << QVariant("G") << "GP";
        QTest::newRow("talker lower case") << "talker" << QVariant("yx") << "YX";
        QTest::newRow("port too high") << "tcpPort" << QVariant(70000) << "0";
        QTest::newRow("port not a number") << "udpPort" << QVariant("abc") << "0";
        QTest::newRow("lever not a number") << "leverForward" << QVariant("x") << "0";
        QTest::newRow("lever") << "leverForward" << QVariant(-2.5) << "-2.5";
        QTest::newRow("stale limit of nothing") << "staleMs" << QVariant(0) << "100";
        QTest::newRow("udp host not an address") << "udpHost" << QVariant("nowhere") << "127.0.0.1";
    }

    // What the store holds broken keeps its default; what the dialog shows is
    // what it hands back.
    void setupRoundTrip()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);
        QSettings settings;
        settings.setValue("georeference/" + key, stored);
        const GeoreferenceSetup setup = GeoreferenceSetup::load(settings);
        // Reading every field as text lets one table cover fields of different types;
        // QString::number(-2.5) gives "-2.5".
        const QMap<QString, QString> read {
            { "talker", QString::fromLatin1(setup.output.talker) },
            { "tcpPort", QString::number(setup.output.tcpPort) },
            { "udpPort", QString::number(setup.output.udpPort) },
            { "leverForward", QString::number(setup.transform.leverForward) },
            { "staleMs", QString::number(setup.transform.staleMs) },
            { "udpHost", setup.output.udpHost.toString() },
        };
        QCOMPARE(read.value(key), expected);

        GeoreferenceSettingsDialog dialog;
        // Fields changed from the loaded setup must come back from the dialog as set; talker and
        // udpHost, left untouched, must come back exactly as loaded.
        GeoreferenceSetup shown = setup;
        shown.transform.mountYaw = -45;
        shown.transform.mountPitch = 1.5;
        shown.transform.useAttitude = false;
        shown.transform.staleMs = 2500;
        shown.output.sendVessel = true;
        dialog.setSetup(shown);
        const GeoreferenceSetup back = dialog.setup();
        QCOMPARE(back.transform.mountYaw, -45.0);
        QCOMPARE(back.transform.mountPitch, 1.5);
        QCOMPARE(back.transform.useAttitude, false);
        QCOMPARE(back.transform.staleMs, 2500);
        QCOMPARE(back.output.sendVessel, true);
        QCOMPARE(back.output.talker, setup.output.talker);
        QCOMPARE(back.output.udpHost, setup.output.udpHost);
    }

    // What the user sets in the dialog is kept and takes effect at once: the
    // sensors move to the new port, the output opens; a source that cannot be
    // used keeps the dialog open.
    void settingsTakeEffect()
    {
        panel()->setOn(true);
        const quint16 newSensorPort = freeUdpPort();
        const quint16 tcpPort = freeTcpPort();
        bool refused = false;
        QStringList clipped;
        // The callback acts only on the settings dialog. It first presses OK with an unusable port
        // and records whether the dialog stayed open, then enters a valid port, TCP port and
        // lever-down value and presses OK again.
        ModalAnswerer answerer([&](QWidget* w) {
            auto* dialog = qobject_cast<GeoreferenceSettingsDialog*>(w);
            if (!dialog)
                return;
            // Clipping is measured while the dialog is up, before any field is changed.
            clipped = clippedWidgets(dialog);
            auto* port = dialog->findChild<QLineEdit*>("sensorPortLineEdit");
            auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            port->setText("no port");
            ok->click();
            refused = dialog->isVisible();
            port->setText(QString::number(newSensorPort));
            dialog->findChild<QSpinBox*>("tcpPortSpinBox")->setValue(tcpPort);
            dialog->findChild<QDoubleSpinBox*>("leverDownSpinBox")->setValue(4.25);
            ok->click();
        });
        // The checks below expect the dialog to have been answered by the time this click returns.
        child<QPushButton>("georeferenceSettingsButton")->click();
        QVERIFY(refused);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join('\n')));
        // The live sensors must already use the new port, and both the source and the lever arm
        // must be stored.
        QCOMPARE(panel()->sensors()->source().port, newSensorPort);
        QSettings settings;
        QCOMPARE(SensorSource::load(settings).port, newSensorPort);
        QCOMPARE(GeoreferenceSetup::load(settings).transform.leverDown, 4.25);
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, tcpPort);
        // The panel is still on, so the output must now listen on the port chosen in the dialog.
        QVERIFY(client.waitForConnected(5000));
    }

    void nothingIsClipped_data()
    {
        // Width 0 means the window's own size hint; 560 wide is paired with a height of at least
        // 700. Each size is tried with and without north up.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("northUp");
        QTest::newRow("560 wide") << 560 << false;
        QTest::newRow("560 wide, north up") << 560 << true;
        QTest::newRow("own size") << 0 << false;
        QTest::newRow("own size, north up") << 0 << true;
    }

    void nothingIsClipped()
    {
        QFETCH(int, width);
        QFETCH(bool, northUp);
        QuietLog quiet("oxa.posplot");
        panel()->setOn(true);
        vesselOnStation();
        // Large, many-digit values give the longest texts and extents the labels and axes must
        // fit.
        window->usblAvailableSlot(1, 2, -1234.56, 2345.67, -1234.5);
        window->usblAvailableSlot(2, 2, 1, 1, 1);
        child<QCheckBox>("northUpCheckBox")->setChecked(northUp);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        const QSize size = width > 0 ? QSize(width, qMax(window->sizeHint().height(), 700)) : window->sizeHint();
        window->resize(size);
        // Waits until the window manager has applied the size, then activates the layout so child
        // geometry is final before checking for clipping.
        QTRY_COMPARE(window->size(), size);
        window->layout()->activate();
        const QStringList clipped = clippedWidgets(window.data());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join('\n')));
    }
};

// QTEST_MAIN builds a full application object, which the widgets need.
QTEST_MAIN(GeoreferencePanelTest)
#include "tst_georeferencepanel.moc"
