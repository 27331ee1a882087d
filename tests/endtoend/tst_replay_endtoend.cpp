#include "AbstractService.h"
#include "LinkRecorder.h"
#include "Modem.h"
#include "ReplayConnection.h"
#include "SignalRecorder.h"
#include "SimulatorProcess.h"
#include "TcpConnection.h"
#include "USBLTracking.h"
#include "USBLTrackingPlot.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <qwt_plot_curve.h>

namespace {

constexpr int WaitMs = 20000;

class MainService : public AbstractService
{
public:
    AbstractService* createInstance() override { return new MainService; }
};

// The operator's part: once the driver is set up, a configurator-style
// command session ("?AL" in command mode), then back to data mode.
struct CommandSession
{
    explicit CommandSession(Modem& modem)
    {
        QObject::connect(&modem, &Modem::bufferFreeSpaceAvailable, &modem, [this, &modem] {
            if (step == 0 && ++step)
                modem.switchToCommandMode();
        });
        QObject::connect(&modem, &Modem::switchedToCommandMode, &modem, [this, &modem] {
            if (step == 1 && ++step)
                modem.sendCommand("?AL");
        });
        QObject::connect(&modem, &Modem::commandAnswerAvailable, &modem, [this, &modem] {
            if (step == 2 && ++step)
                modem.switchToDataMode();
        });
        QObject::connect(&modem, &Modem::switchedToDataMode, &modem, [this] {
            if (step == 3)
                ++step;
        });
    }
    bool done() const { return step == 4; }
    int step = 0;
};

// User data with "+" of every run length and line ends in between.
QByteArray awkwardData()
{
    QByteArray data;
    for (int run = 1; run <= 7; ++run)
        data += "run " + QByteArray::number(run) + " " + QByteArray(run, '+') + "\r\n";
    return data.repeated(4);
}

QVector<QPointF> dots(const USBLTracking& service)
{
    QVector<QPointF> points;
    auto* plot = service.findChild<USBLTrackingPlot*>("usblTrackingPlot");
    for (QwtPlotItem* item : plot->itemList(QwtPlotItem::Rtti_PlotCurve)) {
        auto* curve = static_cast<QwtPlotCurve*>(item);
        for (size_t i = 0; i < curve->dataSize(); ++i)
            points << curve->sample(i);
    }
    return points;
}

}

// A live session against the real simulator, recorded on its link, then the
// recording replayed into a fresh driver: the driver and the USBL window make
// of it what they made live.
class ReplayEndToEndTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QTemporaryDir settingsDir;

    // The driver's events with what it delivered in between, as one list.
    struct Seen
    {
        explicit Seen(Modem& modem)
            : recorder(&modem, { "status", "error", "bytesWritten", "internalBytesWritten", "readyRead",
                                 "backEscSeqSent", "commandSent", "connected", "disconnected" })
        {
            QObject::connect(&modem, &Modem::readyRead, &modem, [this, &modem] { bytes += modem.readAll(); });
        }
        SignalRecorder recorder;
        QByteArray bytes;
    };

private slots:
    void initTestCase()
    {
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    }

    void driverRoundTrip()
    {
        const QString path = dir.filePath("driver.pcapng");
        const QByteArray data = awkwardData();
        // What the driver decoded from the modem's answers in data mode.
        const QStringList values = { "usblAvailable", "bufferFreeSpaceAvailable", "acousticLinkStatusAvailable",
                                     "localAddressAvailable", "remoteAddressAvailable", "bufferSizeAvailable" };
        QStringList liveEvents;
        QByteArray liveBytes;
        {
            SimulatorProcess sim({ "--nodes", "2", "--bitrate", "100000" });
            QVERIFY2(sim.start(), "modemsim did not start");
            auto* link = new TcpConnection(sim.tcpAddress(1));
            LinkRecorder recorder(link, { QString(), 0, path, "test" });
            Modem live(link);
            Seen seen(live);
            CommandSession session(live);
            Modem peer(new TcpConnection(sim.tcpAddress(2)));
            QSignalSpy peerUp(&peer, &Modem::bufferFreeSpaceAvailable);
            QVERIFY(live.open());
            QVERIFY(peer.open());
            QTRY_VERIFY_WITH_TIMEOUT(session.done(), WaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(peerUp.count() > 0, WaitMs);
            QCOMPARE(peer.write(data), qint64(data.size()));
            QTRY_COMPARE_WITH_TIMEOUT(seen.bytes.size(), data.size(), WaitMs);
            QSignalSpy fixes(&live, &Modem::usblAvailable);
            for (int i = 0; i < 3; ++i) {
                QVERIFY(live.sendBackEscSeq("?UPX", QString()));
                QVERIFY(fixes.wait(WaitMs));
            }
            live.close();
            liveEvents = seen.recorder.only(values);
            liveBytes = seen.bytes;
        }
        QCOMPARE(liveBytes, data);

        auto* replay = new ReplayConnection(path);
        replay->setSpeed(ReplayClock::maxSpeed);
        Modem replayed(replay);
        Seen seen(replayed);
        QSignalSpy eof(replay, &AbstractConnection::eof);
        QVERIFY(replayed.open());
        QVERIFY(eof.wait(WaitMs));
        QCOMPARE(replay->problem(), QString());

        // The command session is not repeated: at the fastest pace its
        // answers arrive long before the driver's escape guard time has
        // passed, so the replayed driver stays in data mode and takes them
        // as user data: the escape's "OK" and the answer "1". Everything
        // else matches.
        QCOMPARE(seen.bytes, "OK\r\n1\r\n" + liveBytes);
        QCOMPARE(seen.recorder.only({ "usblAvailable" }).size(), 3);
        QCOMPARE(seen.recorder.only(values), liveEvents);
    }

    // The USBL window on the replay at 10x shows the fixes it showed live.
    void usblWindowRoundTrip()
    {
        const QString path = dir.filePath("usbl.pcapng");
        QVector<QPointF> liveDots;
        {
            SimulatorProcess sim({ "--nodes", "2" });
            QVERIFY2(sim.start(), "modemsim did not start");
            auto* link = new TcpConnection(sim.tcpAddress(1));
            LinkRecorder recorder(link, { QString(), 0, path, "test" });
            MainService main;
            auto* modem = new Modem(link);
            main.setModem(modem);
            QSignalSpy fixes(modem, &Modem::usblAvailable);
            main.start();
            USBLTracking usbl;
            main.setUSBLTrackingService(&usbl);
            usbl.reset();
            QTRY_VERIFY_WITH_TIMEOUT(fixes.count() >= 3, WaitMs);
            modem->close();
            liveDots = dots(usbl);
            main.setUSBLTrackingService(nullptr);
        }
        QVERIFY(liveDots.size() >= 3);

        MainService main;
        auto* replay = new ReplayConnection(path);
        replay->setSpeed(10);
        main.setModem(new Modem(replay));
        QSignalSpy eof(replay, &AbstractConnection::eof);
        USBLTracking usbl;
        main.setUSBLTrackingService(&usbl);
        usbl.reset();
        main.start();
        QVERIFY(eof.wait(WaitMs));
        QCOMPARE(dots(usbl), liveDots);
    }
};

QTEST_MAIN(ReplayEndToEndTest)
#include "tst_replay_endtoend.moc"
