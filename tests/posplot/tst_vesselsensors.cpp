#include "NmeaLineBuffer.h"
#include "NmeaSentence.h"
#include "PtyPair.h"
#include "VesselSensors.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

namespace {
QByteArray hdt(double heading)
{
    return NmeaSentence::compose("HEHDT," + QByteArray::number(heading, 'f', 1) + ",T");
}

const QByteArray Gga = NmeaSentence::compose("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
const QByteArray Xdr = NmeaSentence::compose("YXXDR,A,-1.5,D,PTCH,A,2.5,D,ROLL");

// A port free on loopback right now, for a peer that comes later.
quint16 freeTcpPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

quint16 freeUdpPort()
{
    QUdpSocket probe;
    return probe.bind(QHostAddress::LocalHost, 0) ? probe.localPort() : 0;
}
} // namespace

// The vessel's sensors read from real peers on loopback and a pseudo-terminal:
// what arrives, what is dropped, and what happens when a source goes away.
class VesselSensorsTest : public QObject
{
    Q_OBJECT

private slots:
    void lineBuffer_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("lines");
        using L = QList<QByteArray>;
        QTest::newRow("whole lines") << L { "$A*00\r\n$B*00\r\n" } << L { "$A*00\r", "$B*00\r" };
        QTest::newRow("split anywhere") << L { "$A*", "00\r", "\n$B", "*00\n$C" } << L { "$A*00\r", "$B*00" };
        QTest::newRow("blank lines") << L { "\r\n\n$A*00\r\n\r\n" } << L { "$A*00\r" };
        // Cut at one byte beyond a sentence: dropped as too long, once.
        QTest::newRow("endless junk, then a line")
            << L { QByteArray(150, 'x'), QByteArray(150, 'x'), QByteArray(5000, 'y') + "\n$A*00\n" }
            << L { QByteArray(NmeaSentence::MaxLength + 1, 'x'), "$A*00" };
        QTest::newRow("long line in one chunk") << L { QByteArray(10240, 'z') + "\n$B*00\n" }
                                                << L { QByteArray(NmeaSentence::MaxLength + 1, 'z'), "$B*00" };
    }

    void lineBuffer()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, lines);
        NmeaLineBuffer buffer;
        QList<QByteArray> got;
        for (const QByteArray& chunk : chunks)
            got += buffer.append(chunk);
        QCOMPARE(got, lines);
    }

    // Good sentences followed, junk counted and survived, and a server that
    // goes away is reported and found again once it is back.
    void tcpClient()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        VesselSensors sensors;
        QSignalSpy problems(&sensors, &VesselSensors::problem);
        sensors.start({ SensorSource::NmeaTcp, "127.0.0.1", server.serverPort(), QString(), 0 });
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket* peer = server.nextPendingConnection();

        peer->write(Gga + hdt(12.5) + Xdr);
        QTRY_COMPARE(sensors.state().attitudeAt >= 0, true);
        const VesselState state = sensors.state();
        QCOMPARE(state.latitude, 48.1173);
        QCOMPARE(state.heading, 12.5);
        QCOMPARE(state.pitch, -1.5);
        QCOMPARE(state.roll, 2.5);
        QVERIFY(state.hasPosition(sensors.nowMs(), VesselSensors::DefaultStaleMs));

        // Wrong checksum, a truncated sentence, binary data and a 10 KB line.
        QByteArray junk = "$HEHDT,99.0,T*00\r\n$GPGGA,1235\r\n";
        for (int i = 0; i < 256; ++i)
            junk += char(i == '\n' ? 0 : i);
        junk += "\n" + QByteArray(10240, 'A') + "\r\n";
        peer->write(junk + hdt(45.0));
        QTRY_COMPARE(sensors.state().heading, 45.0);
        QCOMPARE(sensors.droppedSentences(), 4);
        QVERIFY(!sensors.lastDropReason().isEmpty());

        // The server drops us: said, and reconnected.
        peer->abort();
        delete peer;
        QTRY_VERIFY(!problems.isEmpty());
        QVERIFY2(problems.first().first().toString().contains(QString::number(server.serverPort())),
                 qPrintable(problems.first().first().toString()));
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 10000);
        peer = server.nextPendingConnection();
        peer->write(hdt(90.0));
        QTRY_COMPARE(sensors.state().heading, 90.0);
        sensors.stop();
    }

    // Nobody listening yet: refused in words, then found once it listens.
    void tcpServerComesLater()
    {
        const quint16 port = freeTcpPort();
        QVERIFY(port);
        VesselSensors sensors;
        QSignalSpy problems(&sensors, &VesselSensors::problem);
        sensors.start({ SensorSource::NmeaTcp, "127.0.0.1", port, QString(), 0 });
        QTRY_VERIFY(!problems.isEmpty());
        QVERIFY2(problems.first().first().toString().contains("refused"), qPrintable(problems.first().first().toString()));

        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, port));
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 10000);
        server.nextPendingConnection()->write(hdt(180.0));
        QTRY_COMPARE(sensors.state().heading, 180.0);
    }

    void udpPort()
    {
        const quint16 port = freeUdpPort();
        QVERIFY(port);
        VesselSensors sensors;
        SensorSource source;
        source.kind = SensorSource::NmeaUdp;
        source.port = port;
        sensors.start(source);

        QUdpSocket sender;
        // One datagram with two sentences, the last without its line end;
        // then a broken one, which must not spoil the next.
        sender.writeDatagram(Gga + hdt(270.5).trimmed(), QHostAddress::LocalHost, port);
        QTRY_COMPARE(sensors.state().heading, 270.5);
        QCOMPARE(sensors.state().longitude, 11.516666666666667);
        sender.writeDatagram("$HEHDT,1", QHostAddress::LocalHost, port);
        sender.writeDatagram(hdt(3.0), QHostAddress::LocalHost, port);
        QTRY_COMPARE(sensors.state().heading, 3.0);
        QCOMPARE(sensors.droppedSentences(), 1);
    }

    // Data that stops coming turns stale by itself, and is said to have changed.
    void turnsStale()
    {
        const quint16 port = freeUdpPort();
        QVERIFY(port);
        VesselSensors sensors;
        sensors.setStaleMs(300);
        QSignalSpy updates(&sensors, &VesselSensors::updated);
        sensors.start({ SensorSource::NmeaUdp, "127.0.0.1", port, QString(), 0 });
        QUdpSocket sender;
        sender.writeDatagram(Gga + hdt(8.0), QHostAddress::LocalHost, port);
        QTRY_COMPARE(updates.count(), 2);
        QCOMPARE(sensors.describe(), QString("48.117300° N, 11.516667° E, heading 8.0°"));
        QTRY_COMPARE(updates.count(), 3);
        QVERIFY(!sensors.state().hasHeading(sensors.nowMs(), sensors.staleMs()));
        QVERIFY2(sensors.describe().contains("heading stale"), qPrintable(sensors.describe()));
    }

    // A port taken by another program is said, not silently left deaf.
    void udpPortTaken()
    {
        QUdpSocket holder;
        QVERIFY(holder.bind(QHostAddress::LocalHost, 0));
        VesselSensors sensors;
        QSignalSpy problems(&sensors, &VesselSensors::problem);
        sensors.start({ SensorSource::NmeaUdp, "127.0.0.1", holder.localPort(), QString(), 0 });
        QVERIFY(!problems.isEmpty());
        QVERIFY(problems.first().first().toString().contains(QString::number(holder.localPort())));
    }

    // The serial line through a pseudo-terminal pair; the device pulled out
    // is said and tried again.
    void serialLine()
    {
        QTemporaryDir dir;
        PtyPair pty;
        QVERIFY2(pty.start(dir.filePath("sensor"), dir.filePath("program")), "socat missing?");
        VesselSensors sensors;
        QSignalSpy problems(&sensors, &VesselSensors::problem);
        sensors.start({ SensorSource::NmeaSerial, QString(), 0, pty.b(), 38400 });

        QSerialPort sensor(pty.a());
        QVERIFY(sensor.open(QIODevice::WriteOnly));
        sensor.write(Gga + hdt(33.0) + Xdr);
        QTRY_COMPARE(sensors.state().heading, 33.0);
        QCOMPARE(sensors.state().roll, 2.5);
        QVERIFY(problems.isEmpty());

        sensor.close();
        pty.stop();
        QTRY_VERIFY(!problems.isEmpty());
        QVERIFY(problems.first().first().toString().contains(pty.b()));

        QVERIFY(pty.start(dir.filePath("sensor"), dir.filePath("program")));
        QSerialPort again(pty.a());
        QVERIFY(again.open(QIODevice::WriteOnly));
        // Written until read: the program opens its end after a back-off.
        QTRY_VERIFY_WITH_TIMEOUT((again.write(hdt(34.0)), sensors.state().heading == 34.0), 10000);
    }

    void serialDeviceMissing()
    {
        VesselSensors sensors;
        QSignalSpy problems(&sensors, &VesselSensors::problem);
        sensors.start({ SensorSource::NmeaSerial, QString(), 0, "/nonexistent/ttyNMEA", 4800 });
        QTRY_VERIFY(!problems.isEmpty());
        QVERIFY(problems.first().first().toString().contains("/nonexistent/ttyNMEA"));
    }
};

QTEST_GUILESS_MAIN(VesselSensorsTest)
#include "tst_vesselsensors.moc"
