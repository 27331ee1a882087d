/*
 * Checks the NMEA output by its text and through real gpsd clients. composesPositions compares
 * NmeaPosition's sentences with hand-written ones. gpsdReadsTheTarget configures an NmeaOutput for
 * UDP or TCP, starts gpsd on it and reads gpsd's JSON through gpspipe in readThroughGpsd. The last
 * two tests read the raw sentences on loopback sockets. Every test makes its own NmeaOutput on
 * ports from freeTcpPort or freeUdpPort, so the tests share no state.
 */
#include "Georeferencer.h"
#include "NmeaOutput.h"
#include "NmeaPosition.h"
#include "NmeaSentence.h"
#include "PeerProcess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

namespace {
const QHostAddress Loopback(QHostAddress::LocalHost);
const QDateTime When(QDate(2026, 12, 13), QTime(8, 15, 42, 250), Qt::UTC);

// Listening on port 0 lets the system pick a free port; the probe releases it on return, and the
// caller binds that number itself.
quint16 freeTcpPort()
{
    QTcpServer probe;
    probe.listen(Loopback, 0);
    return probe.serverPort();
}

quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(Loopback, 0);
    return probe.localPort();
}

// The vessel sits 0.001 degrees north and 0.001 degrees west of the target, so the vessel's
// sentences differ from the target's in both coordinates.
GeoFix targetAt(double latitude, double longitude, double depth)
{
    GeoFix fix;
    fix.valid = true;
    fix.latitude = latitude;
    fix.longitude = longitude;
    fix.depth = depth;
    fix.vesselLatitude = latitude + 0.001;
    fix.vesselLongitude = longitude - 0.001;
    return fix;
}
} // namespace

// The sentences a navigation program gets, and a real gpsd reading them back
// from the UDP port and from the TCP server.
class NmeaOutputTest : public QObject
{
    Q_OBJECT

private slots:
    void composesPositions_data();
    void composesPositions();
    void gpsdReadsTheTarget_data();
    void gpsdReadsTheTarget();
    void tcpServerOnLoopbackByDefault();
    void vesselFollowsUnderItsOwnTalker();

private:
    // The first TPV report with a position from a gpsd reading `source`.
    void readThroughGpsd(const QString& source, NmeaOutput& output, const GeoFix& fix, QJsonObject& tpv);
};

void NmeaOutputTest::composesPositions_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("altitude");
    QTest::addColumn<QByteArray>("gga");

    // Worked: 59.9 is 59 degrees plus 0.9 × 60 = 54 minutes, giving 5954.00000. 10.7 gives 10
    // degrees 42 minutes, with longitude degrees padded to three digits. 08:15:42.250 is written
    // to hundredths as 081542.25, and the altitude to two decimals.
    QTest::newRow("north east") << 59.9 << 10.7 << -42.5
                                << QByteArray("GPGGA,081542.25,5954.00000,N,01042.00000,E,1,,,-42.50,M,,M,,");
    QTest::newRow("south west, small degrees")
        << -5.5 << -1.25 << 0.0 << QByteArray("GPGGA,081542.25,0530.00000,S,00115.00000,W,1,,,0.00,M,,M,,");
    // 0.99999999 degrees is 59.9999994 minutes, which rounds to 60.00000, so the carry must reach
    // the degrees: 6000.00000 and 18000.00000, not 5960.00000.
    QTest::newRow("minutes that round up to a whole degree")
        << 59.99999999 << -179.99999999 << -3.0
        << QByteArray("GPGGA,081542.25,6000.00000,N,18000.00000,W,1,,,-3.00,M,,M,,");
    // 0.0500001 degrees is 3.000006 minutes, written 03.00001 with its leading zero kept; 100.001
    // leaves 0.06 minutes, written 00.06000.
    QTest::newRow("minutes below ten keep their zero")
        << 0.0500001 << 100.001 << -1.0 << QByteArray("GPGGA,081542.25,0003.00001,N,10000.06000,E,1,,,-1.00,M,,M,,");
}

void NmeaOutputTest::composesPositions()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, altitude);
    QFETCH(QByteArray, gga);

    const NmeaPosition position("GP", When, latitude, longitude, altitude);
    QCOMPARE(position.gga(), "$" + gga + "*" + NmeaSentence::checksum(gga) + "\r\n");
    const NmeaSentence rmc = NmeaSentence::parse(position.rmc());
    QVERIFY2(rmc.isValid(), qPrintable(rmc.reason()));
    QCOMPARE(rmc.type(), QByteArray("RMC"));
    QCOMPARE(rmc.field(8), QByteArray("131226"));
    // In the split body the address is index 0, so index 2 is the GGA latitude; the parsed RMC's
    // field(2) must carry that same text.
    QCOMPARE(rmc.field(2), gga.split(',').at(2));
}

void NmeaOutputTest::readThroughGpsd(const QString& source, NmeaOutput& output, const GeoFix& fix, QJsonObject& tpv)
{
    const QString gpsd = QStandardPaths::findExecutable("gpsd", { "/usr/sbin", "/usr/bin" });
    const QString gpspipe = QStandardPaths::findExecutable("gpspipe");
    if (gpsd.isEmpty() || gpspipe.isEmpty())
        QFAIL("gpsd and gpspipe are needed (Debian gpsd, gpsd-clients)");
    const QString gpsdPort = QString::number(freeTcpPort());
    PeerProcess daemon;
    daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -N keeps gpsd in the foreground, -n makes it read the source without waiting for a client,
    // -b opens the source read-only, and -S sets the free port that gpspipe connects to.
    daemon.start(gpsd, { "-N", "-n", "-b", "-S", gpsdPort, source });
    QVERIFY2(daemon.waitForStarted(), "gpsd did not start");
    // The fix goes out again and again, as fixes do, until gpsd has it: a
    // datagram sent before gpsd bound its port is lost.
    QTimer again;
    // A UDP datagram sent before gpsd has bound its port is lost, so the fix is re-sent every 100
    // ms, each time with the current time.
    connect(&again, &QTimer::timeout, &output, [&] { output.send(fix, QDateTime::currentDateTimeUtc()); });
    again.start(100);

    PeerProcess pipe;
    QByteArray pending;
    // A read can bring part of a line or several lines, so output collects in pending and only
    // complete lines are parsed as JSON.
    connect(&pipe, &QProcess::readyReadStandardOutput, &pipe, [&] {
        pending += pipe.readAllStandardOutput();
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QJsonObject report = QJsonDocument::fromJson(pending.left(end)).object();
            pending.remove(0, end + 1);
            // Only the first TPV that carries a latitude is kept; TPVs without a fix and all later
            // reports are ignored.
            if (report.value("class") == "TPV" && report.contains("lat") && tpv.isEmpty())
                tpv = report;
        }
    });
    // gpspipe gives up on a gpsd not yet listening; it is tried again.
    QTimer retry;
    connect(&retry, &QTimer::timeout, &pipe, [&] {
        if (pipe.state() == QProcess::NotRunning)
            pipe.start(gpspipe, { "-w", "127.0.0.1:" + gpsdPort });
    });
    retry.start(200);
    // The wait spins the event loop, which drives both timers and the output handler; without a
    // TPV within 20 seconds the test fails.
    QTRY_VERIFY_WITH_TIMEOUT(!tpv.isEmpty(), 20000);
    // The retry timer is stopped before gpspipe is terminated, so it cannot start gpspipe again.
    retry.stop();
    pipe.terminate();
    pipe.waitForFinished();
    daemon.terminate();
    daemon.waitForFinished();
}

void NmeaOutputTest::gpsdReadsTheTarget_data()
{
    QTest::addColumn<bool>("overTcp");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("depth");

    QTest::newRow("udp, north east") << false << 59.91234567 << 10.73456789 << 42.5;
    QTest::newRow("tcp, south west") << true << -33.87654321 << -151.21234567 << 120.25;
}

void NmeaOutputTest::gpsdReadsTheTarget()
{
    QFETCH(bool, overTcp);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, depth);

    NmeaOutput output;
    NmeaOutputSettings settings;
    settings.talker = "YX";
    settings.sendVessel = false;
    QString source;
    if (overTcp) {
        // Over TCP, NmeaOutput is the server and gpsd connects to it; over UDP, NmeaOutput sends
        // to the port that gpsd binds.
        settings.tcpPort = freeTcpPort();
        source = "tcp://127.0.0.1:" + QString::number(settings.tcpPort);
    } else {
        settings.udpPort = freeUdpPort();
        source = "udp://127.0.0.1:" + QString::number(settings.udpPort);
    }
    QVERIFY2(output.configure(settings), qPrintable(output.errorString()));

    QJsonObject tpv;
    readThroughGpsd(source, output, targetAt(latitude, longitude, depth), tpv);
    // QFAIL and QVERIFY in the helper return only from the helper, so the test checks for failure
    // here and stops.
    if (QTest::currentTestFailed())
        return;
    // Five decimals of a minute: within 1e-7 degrees, rounded.
    const double precision = 1.0 / 60 / 100000;
    QVERIFY2(qAbs(tpv.value("lat").toDouble() - latitude) <= precision, qPrintable(QJsonDocument(tpv).toJson()));
    QVERIFY2(qAbs(tpv.value("lon").toDouble() - longitude) <= precision, qPrintable(QJsonDocument(tpv).toJson()));
    // A depth counts positive downward and goes out as a negative altitude, so altitude + depth
    // should be zero. altMSL is used if present, otherwise alt. The 0.005 m tolerance matches the
    // two decimals sent.
    const double altitude = tpv.contains("altMSL") ? tpv.value("altMSL").toDouble() : tpv.value("alt").toDouble();
    QVERIFY2(qAbs(altitude + depth) <= 0.005, qPrintable(QJsonDocument(tpv).toJson()));
}

// Nothing reaches the server from outside unless the user opened it.
void NmeaOutputTest::tcpServerOnLoopbackByDefault()
{
    NmeaOutput output;
    NmeaOutputSettings settings;
    settings.tcpPort = freeTcpPort();
    QVERIFY(output.configure(settings));
    QTcpSocket client;
    client.connectToHost(Loopback, settings.tcpPort);
    QVERIFY(client.waitForConnected(5000));
    // Connections are accepted asynchronously, so the count is polled before sending; the talker
    // was left unset, so GP is the default.
    QTRY_COMPARE(output.tcpClientCount(), 1);
    output.send(targetAt(1, 2, 3), When);
    QTRY_VERIFY(client.canReadLine());
    const NmeaSentence first = NmeaSentence::parse(client.readLine());
    QVERIFY2(first.isValid(), qPrintable(first.reason()));
    QCOMPARE(first.talker(), QByteArray("GP"));
    QCOMPARE(first.type(), QByteArray("GGA"));

    // A port taken is said, not passed over.
    NmeaOutput second;
    // The first output still holds the port, so configuring a second one on it must fail, and its
    // error must name the port.
    QVERIFY(!second.configure(settings));
    QVERIFY(second.errorString().contains(QString::number(settings.tcpPort)));
}

// Readers tell the vessel from the target by the talker alone.
void NmeaOutputTest::vesselFollowsUnderItsOwnTalker()
{
    NmeaOutputSettings settings;
    settings.udpPort = freeUdpPort();
    settings.talker = "YX";
    settings.sendVessel = true;
    settings.vesselTalker = "IN";
    QUdpSocket reader;
    // The reader binds before the output starts sending, so the first datagram is not lost.
    QVERIFY(reader.bind(Loopback, settings.udpPort));
    NmeaOutput output;
    QVERIFY(output.configure(settings));
    output.send(targetAt(-12.5, 130.25, 7), When);
    QTRY_VERIFY(reader.hasPendingDatagrams());
    QByteArray datagram(int(reader.pendingDatagramSize()), '\0');
    reader.readDatagram(datagram.data(), datagram.size());

    QStringList seen;
    QMap<QByteArray, QByteArray> latitudes;
    for (const QByteArray& line : datagram.split('\n')) {
        // Splitting after the final line ending leaves one empty piece, which is skipped.
        if (line.isEmpty())
            continue;
        const NmeaSentence sentence = NmeaSentence::parse(line);
        QVERIFY2(sentence.isValid(), qPrintable(sentence.reason()));
        seen << QString::fromLatin1(sentence.talker() + sentence.type());
        if (sentence.type() == "GGA")
            latitudes.insert(sentence.talker(), sentence.field(1) + sentence.field(2));
    }
    QCOMPARE(seen, (QStringList { "YXGGA", "YXRMC", "INGGA", "INRMC" }));
    QCOMPARE(latitudes.value("YX"), QByteArray("1230.00000S"));
    // The vessel lies 0.001 degrees north of the target here.
    QCOMPARE(latitudes.value("IN"), QByteArray("1229.94000S"));
}

QTEST_GUILESS_MAIN(NmeaOutputTest)
#include "tst_nmeaoutput.moc"
