#include "NmeaSentence.h"
#include "PeerProcess.h"
#include "VesselSensors.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {
struct Epoch
{
    double latitude;
    double longitude;
    double heading;
};

// A vessel going north, then turning to starboard until it heads east.
QVector<Epoch> voyage()
{
    QVector<Epoch> epochs;
    double lat = 48.1;
    double lon = -4.5;
    double heading = 0;
    for (int i = 0; i < 60; ++i) {
        if (i >= 20 && heading < 90)
            heading += 4.5;
        epochs.append({ lat, lon, heading });
        const double step = 1e-4;   // degrees of latitude, about 11 m
        lat += step * std::cos(qDegreesToRadians(heading));
        lon += step * std::sin(qDegreesToRadians(heading)) / std::cos(qDegreesToRadians(lat));
    }
    return epochs;
}

QByteArray angle(double degrees, int degreeDigits, char positive, char negative)
{
    const double value = std::fabs(degrees);
    const int whole = int(value);
    return QByteArray::number(whole).rightJustified(degreeDigits, '0')
        + QByteArray::number((value - whole) * 60, 'f', 6).rightJustified(9, '0') + ','
        + (degrees < 0 ? negative : positive);
}

QByteArray log(const QVector<Epoch>& epochs)
{
    QByteArray text;
    const QTime start(10, 0);
    for (int i = 0; i < epochs.size(); ++i) {
        const QByteArray time = start.addSecs(i).toString("HHmmss").toLatin1() + ".00";
        const QByteArray position = angle(epochs[i].latitude, 2, 'N', 'S') + ',' + angle(epochs[i].longitude, 3, 'E', 'W');
        text += NmeaSentence::compose("GPRMC," + time + ",A," + position + ",6.0," + QByteArray::number(epochs[i].heading, 'f', 1)
                                      + ",131226,,,A");
        text += NmeaSentence::compose("GPGGA," + time + ',' + position + ",1,09,0.9,2.0,M,50.0,M,,");
        text += NmeaSentence::compose("GPHDT," + QByteArray::number(epochs[i].heading, 'f', 1) + ",T");
    }
    return text;
}

// gpsfake takes its daemon along when interrupted; an interrupt ignored by
// whoever started the tests would be ignored by it too.
class GpsFake : public PeerProcess
{
protected:
    void setupChildProcess() override
    {
        PeerProcess::setupChildProcess();
        std::signal(SIGINT, SIG_DFL);
    }
};

quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}
} // namespace

// The sensors through a real gpsd, played a recorded voyage by gpsfake
// (which starts its own daemon on loopback); the daemon killed and started
// again on the same port.
class VesselSensorsGpsdTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString logPath;
    quint16 port = 0;
    QVector<Epoch> epochs = voyage();

    void startFake(GpsFake& fake)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Its control socket goes there, and with the folder.
        environment.insert("TMPDIR", dir.path());
        fake.setProcessEnvironment(environment);
        fake.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fake.start("gpsfake", { "-P", QString::number(port), "-1", "-q", "-c", "0.05", logPath });
        QVERIFY2(fake.waitForStarted(5000), "gpsfake missing?");
    }

    // Ended as by the user's interrupt, so it takes its daemon along.
    static void stopFake(GpsFake& fake)
    {
        if (fake.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(fake.processId()), SIGINT);
        if (!fake.waitForFinished(5000)) {
            fake.kill();
            fake.waitForFinished(2000);
        }
    }

    // What the sensors said, each part as it came.
    struct Said
    {
        QVector<QPointF> positions;   // latitude, longitude
        QVector<double> headings;

        void follow(const VesselSensors& sensors)
        {
            QObject::connect(&sensors, &VesselSensors::updated, [this, &sensors] {
                const VesselState state = sensors.state();
                if (state.positionAt != lastPositionAt)
                    positions.append({ state.latitude, state.longitude });
                if (state.headingAt != lastHeadingAt)
                    headings.append(state.heading);
                lastPositionAt = state.positionAt;
                lastHeadingAt = state.headingAt;
            });
        }

        void clear()
        {
            positions.clear();
            headings.clear();
        }

    private:
        qint64 lastPositionAt = -1;
        qint64 lastHeadingAt = -1;
    };

    // Every position and heading the sensors gave is one of the voyage's,
    // in its order.
    void checkFollowed(const Said& said)
    {
        int at = 0;
        for (const QPointF& position : said.positions) {
            while (at < epochs.size()
                   && (qAbs(epochs[at].latitude - position.x()) > 1e-7 || qAbs(epochs[at].longitude - position.y()) > 1e-7))
                ++at;
            QVERIFY2(at < epochs.size(), qPrintable(QString("%1 %2 not on the voyage in its order")
                                                        .arg(position.x(), 0, 'f', 8)
                                                        .arg(position.y(), 0, 'f', 8)));
        }
        double last = -1;
        for (double heading : said.headings) {
            QVERIFY2(heading >= last, qPrintable(QString::number(heading)));
            last = heading;
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        logPath = dir.filePath("voyage.nmea");
        QFile file(logPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(log(epochs));
        file.close();
        port = freePort();
        QVERIFY(port);
    }

    void followsAndComesBack()
    {
        VesselSensors sensors;
        Said said;
        said.follow(sensors);
        QSignalSpy problems(&sensors, &VesselSensors::problem);
        QSignalSpy statuses(&sensors, &VesselSensors::status);

        GpsFake fake;
        startFake(fake);
        sensors.start({ SensorSource::Gpsd, "127.0.0.1", port, QString(), 0 });
        // Until gpsfake's daemon listens, the sensors find nobody.
        QTRY_VERIFY_WITH_TIMEOUT(!statuses.isEmpty(), 10000);

        // Straight on, then into the turn.
        QTRY_VERIFY_WITH_TIMEOUT(sensors.state().heading > 20, 15000);
        const VesselState state = sensors.state();
        QVERIFY(state.hasPosition(sensors.nowMs(), VesselSensors::DefaultStaleMs));
        QVERIFY(state.hasHeading(sensors.nowMs(), VesselSensors::DefaultStaleMs));
        QCOMPARE(state.positionTime.date(), QDate(2026, 12, 13));
        QCOMPARE(state.positionTime.timeSpec(), Qt::UTC);
        QVERIFY(said.positions.first().x() < state.latitude);
        checkFollowed(said);

        // The daemon goes away: said.
        problems.clear();
        stopFake(fake);
        QTRY_VERIFY_WITH_TIMEOUT(!problems.isEmpty(), 10000);
        QVERIFY2(problems.first().first().toString().contains(QString::number(port)),
                 qPrintable(problems.first().first().toString()));

        // A new one on the same port: found, and followed from its start.
        said.clear();
        statuses.clear();
        GpsFake again;
        startFake(again);
        QTRY_VERIFY_WITH_TIMEOUT(!statuses.isEmpty(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!said.headings.isEmpty() && said.headings.last() > 10, 15000);
        checkFollowed(said);
        sensors.stop();
        stopFake(again);
    }
};

QTEST_GUILESS_MAIN(VesselSensorsGpsdTest)
#include "tst_vesselsensors_gpsd.moc"
