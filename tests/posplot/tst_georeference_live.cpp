/*
 * Checks where a fix from the real simulator lands on the earth, with and without motion
 * compensation. The vessel is held level, heading east, at a fixed position, using NMEA datagrams
 * sent over loopback. The sensor source is saved to fresh settings first. The panel must hold
 * attitude before the tracking service is attached, so the first fix is placed with the known
 * heading. The placed point's east, north and depth offsets are then compared with the fix's
 * offsets.
 */
#include "GeoreferencePanel.h"
#include "LocalTangentPlane.h"
#include "Modem.h"
#include "NmeaSentence.h"
#include "QuietLog.h"
#include "SensorSource.h"
#include "SimulatedMainService.h"
#include "TrackRecorder.h"
#include "USBLTracking.h"
#include "VesselSensors.h"

#include <QCheckBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

namespace {
// Matches the GGA sentence below: 5954.00000,N is 59 degrees 54 minutes, or 59.9, and
// 01042.00000,E is 10.7. The plane is centred here, so the offsets of the placed point equal the
// fix's.
constexpr double Latitude = 59.9;
constexpr double Longitude = 10.7;
}

// Fixes from the real simulator through the window onto the earth, the vessel
// heading east on NMEA datagrams from loopback.
class GeoreferenceLiveTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir settingsDir;

private slots:
    void initTestCase()
    {
        QVERIFY(settingsDir.isValid());
        QSettings::setDefaultFormat(QSettings::IniFormat);
        // Sends user-scope ini settings to the temporary folder, so the test and the code under
        // test share one fresh file.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        qputenv("HOME", settingsDir.path().toLocal8Bit());
    }

    void simulatorFixOnTheEarth_data()
    {
        QTest::addColumn<bool>("compensated");
        QTest::newRow("device frame") << false;
        QTest::newRow("motion compensated") << true;
    }

    void simulatorFixOnTheEarth()
    {
        QFETCH(bool, compensated);
        QuietLog quiet("oxa.posplot");
        QUdpSocket probe;
        // Port 0 makes the system choose a free port, which is then released for the sensor source
        // to use.
        QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
        SensorSource source;
        source.kind = SensorSource::NmeaUdp;
        source.port = probe.localPort();
        probe.close();
        QSettings settings;
        // Drops whatever an earlier row saved before this source is written.
        settings.clear();
        source.save(settings);

        SimulatedMainService live;
        QVERIFY2(live.open(), "modemsim did not start");
        MainService& main = live.main;
        Modem* modem = live.modem;
        // Attached before main.start, so no fix from the modem is missed.
        QSignalSpy fixes(modem, &Modem::usblAvailable);
        main.start();

        USBLTracking usbl;
        usbl.findChild<QCheckBox*>("motionCompensationCheckBox")->setChecked(compensated);
        auto* panel = usbl.findChild<GeoreferencePanel*>();
        panel->setOn(true);
        QUdpSocket sender;
        QTimer sensors;
        // Every 100 ms sends one datagram with the position, a heading of 90 degrees true, and
        // zero pitch and roll.
        connect(&sensors, &QTimer::timeout, &sender, [&] {
            const QByteArray datagram
                = NmeaSentence::compose("GPGGA,081542.00,5954.00000,N,01042.00000,E,1,08,0.9,10.0,M,,M,,")
                + NmeaSentence::compose("HEHDT,90.0,T") + NmeaSentence::compose("IIXDR,A,0.0,D,PTCH,A,0.0,D,ROLL");
            sender.writeDatagram(datagram, QHostAddress::LocalHost, source.port);
        });
        sensors.start(100);
        // The tracking service is attached only after attitude has arrived, so the first fix
        // cannot be placed without a heading.
        QTRY_VERIFY_WITH_TIMEOUT(panel->sensors()->state().hasAttitude(panel->sensors()->nowMs(), 1000), 10000);
        main.setUSBLTrackingService(&usbl);
        usbl.reset();

        QTRY_VERIFY_WITH_TIMEOUT(!panel->track().points().isEmpty(), 15000);
        // The first fix whose first argument is non-zero; arguments 2 to 4 hold x, y and z.
        auto fix
            = std::find_if(fixes.cbegin(), fixes.cend(), [](const QVariantList& f) { return f.at(0).toInt() != 0; });
        QVERIFY(fix != fixes.cend());
        const double x = fix->at(2).toDouble();
        const double y = fix->at(3).toDouble();
        const double z = fix->at(4).toDouble();
        // Heading east and level: ahead is east and starboard south.
        const double east = compensated ? x : y;
        // Facing east, the device frame has y ahead and x to starboard. A fix at x = 3, y = 5
        // lands 5 m east and 3 m south.
        const double north = compensated ? y : -x;
        const TrackPoint placed = panel->track().points().first();
        const LocalTangentPlane plane(Latitude, Longitude);
        QVERIFY2(qAbs(plane.eastOf(placed.longitude) - east) < 0.01,
                 qPrintable(QString::number(plane.eastOf(placed.longitude))));
        QVERIFY2(qAbs(plane.northOf(placed.latitude) - north) < 0.01,
                 qPrintable(QString::number(plane.northOf(placed.latitude))));
        // Depth counts downward where z does not, so depth must equal -z, within 1 cm like east
        // and north.
        QVERIFY(qAbs(placed.depth + z) < 0.01);
        // The simulator's modems lie tens of metres deep.
        QVERIFY(placed.depth > 10);
    }
};

QTEST_MAIN(GeoreferenceLiveTest)
#include "tst_georeference_live.moc"
