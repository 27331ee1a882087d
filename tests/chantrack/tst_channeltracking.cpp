#include "AbstractService.h"
#include "ChannelTrackingInterface.h"
#include "ClippedWidgets.h"
#include "MainWindow.h"
#include "ModemProtocol.h"
#include "NodeMotion.h"
#include "ServiceWidget.h"
#include "SimulatorProcess.h"

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using Answers = QList<QPair<QByteArray, QByteArray>>;

namespace {
// A main service that does nothing but own its modem.
class MainService : public AbstractService
{
public:
    MainService() { name = "Main"; }
    AbstractService* createInstance() override { return new MainService; }
};
} // namespace

// The real plug-in, loaded by the main window and opened with the "Channel
// Tracking" button of a main service: against a scripted modem on a loopback
// socket for the figures, and against modemsim end to end.
class ChannelTrackingTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir settingsDir;

    static ServiceWidget* openMain(MainWindow& w, const QString& address)
    {
        MainService prototype; // only asked for an instance
        QMdiSubWindow* window = w.createService(&prototype, "tcp", address);
        return window ? qobject_cast<ServiceWidget*>(window->widget()) : nullptr;
    }

    // Presses "Channel Tracking"; the window it opened, or null.
    static QWidget* openTracking(ServiceWidget* main)
    {
        main->findChild<QPushButton*>("showTrackingPushButton")->click();
        return main->trackingSubWindow() ? main->trackingSubWindow()->widget() : nullptr;
    }

    static QString label(QWidget* tracking, const char* name) { return tracking->findChild<QLabel*>(name)->text(); }

    static QwtPlotCurve* curve(QWidget* tracking, const char* plot, const QString& title)
    {
        for (QwtPlotItem* item : tracking->findChild<QwtPlot*>(plot)->itemList(QwtPlotItem::Rtti_PlotCurve)) {
            if (item->title().text() == title)
                return static_cast<QwtPlotCurve*>(item);
        }
        return nullptr;
    }

    static double lastValue(const QwtPlotCurve* c) { return c->sample(int(c->dataSize()) - 1).y(); }

    // A main service with tracking on a scripted modem in data mode, which
    // has been asked for the travel time once.
    struct Scripted
    {
        QTcpServer server;
        MainWindow window;
        ServiceWidget* main = nullptr;
        QWidget* tracking = nullptr;
        QTcpSocket* peer = nullptr;
        QByteArray seen;

        // Reads what the modem was sent until `wanted` came `times` times.
        bool readUntil(const QByteArray& wanted, int times = 1)
        {
            return QTest::qWaitFor([&] { return (seen += peer->readAll()).count(wanted) >= times; });
        }

        bool open()
        {
            if (!server.listen(QHostAddress::LocalHost))
                return false;
            main = openMain(window, QString("127.0.0.1:%1").arg(server.serverPort()));
            if (!main || !QTest::qWaitFor([&] { return server.hasPendingConnections(); }))
                return false;
            peer = server.nextPendingConnection();
            if (!readUntil("+++AT?AL"))
                return false;
            peer->write(ModemProtocol::answerLine("?AL", "1"));
            if (!readUntil("+++AT?CA")) // the end of the driver's set-up
                return false;
            tracking = openTracking(main);
            return tracking && readUntil("+++AT?T");
        }

        // Sends answer lines, then a log line, and waits until the window
        // shows that line: everything before it has been taken in by then.
        bool answer(const Answers& answers)
        {
            static int sentinels = 0;
            const QString sentinel = QString("sentinel %1").arg(++sentinels);
            for (const auto& a : answers)
                peer->write(ModemProtocol::answerLine(a.first, a.second));
            peer->write(ModemProtocol::answerLine("?X", sentinel.toLatin1()));
            auto* log = tracking->findChild<QPlainTextEdit*>("logPane");
            return QTest::qWaitFor([&] { return log->toPlainText().contains(sentinel); });
        }
    };

private slots:
    void initTestCase()
    {
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    }

    void pluginIsAChannelTrackingSubService()
    {
        MainWindow w;
        AbstractService* tracking = w.findService("Tracking");
        QVERIFY2(tracking, "the channel tracking plug-in is not in the services folder");
        QVERIFY(tracking->subService);
        QVERIFY(!w.serviceNames().contains("Tracking"));
        QScopedPointer<AbstractService> instance(tracking->createInstance());
        QVERIFY(instance);
        QVERIFY(instance.data() != tracking);
        QVERIFY(!instance->modem);
        QCOMPARE(instance->name, QString("Tracking"));
        QVERIFY(qobject_cast<ChannelTrackingInterface*>(instance.data()));
    }

    void travelTimeAndSoundSpeed_data()
    {
        QTest::addColumn<Answers>("answers");
        QTest::addColumn<QString>("distance");
        QTest::addColumn<QString>("travelTime");
        QTest::addColumn<QString>("soundSpeed");

        const QString na = "n/a";
        const QString us = QString::fromUtf8(" µs");
        QTest::newRow("both give the distance") << Answers { { "?CA", "1500" }, { "?T", "102687" } } << "154.03 m"
                                                << "102687" + us << "1500 m/s";
        QTest::newRow("no sound speed yet") << Answers { { "?T", "102687" } } << na << "102687" + us << na;
        QTest::newRow("a later sound speed counts")
            << Answers { { "?T", "100000" }, { "?CA", "1450" }, { "?T", "100000" } } << "145.00 m" << "100000" + us
            << "1450 m/s";
        QTest::newRow("zero travel time is no figure") << Answers { { "?CA", "1500" }, { "?T", "0" } } << na << na
                                                       << "1500 m/s";
        QTest::newRow("unreadable travel time") << Answers { { "?CA", "1500" }, { "?T", "12x" } } << na << na
                                                << "1500 m/s";
        QTest::newRow("zero sound speed is no figure") << Answers { { "?CA", "0" }, { "?T", "100000" } } << na
                                                       << "100000" + us << na;
        QTest::newRow("travel time beyond any acoustic range")
            << Answers { { "?CA", "1500" }, { "?T", "2147483647" } } << na << na << "1500 m/s";
        QTest::newRow("sound speed far outside water")
            << Answers { { "?CA", "2147483647" }, { "?T", "100000" } } << na << "100000" + us << na;
    }

    void travelTimeAndSoundSpeed()
    {
        QFETCH(Answers, answers);
        QFETCH(QString, distance);
        QFETCH(QString, travelTime);
        QFETCH(QString, soundSpeed);
        Scripted modem;
        QVERIFY(modem.open());
        QVERIFY(modem.answer(answers));
        QCOMPARE(label(modem.tracking, "distanceLabel"), distance);
        QCOMPARE(label(modem.tracking, "propagationTimeLabel"), travelTime);
        QCOMPARE(label(modem.tracking, "soundSpeedLabel"), soundSpeed);
    }

    // The poll is what is tested here, so this waits for its second round.
    void pollAsksForTheSoundSpeedUntilKnown()
    {
        Scripted modem;
        QVERIFY(modem.open());
        QCOMPARE(modem.seen.count("+++AT?CA"), 2); // the driver's set-up, then the window's first poll
        QVERIFY(modem.answer({ { "?CA", "1500" } }));
        QVERIFY(modem.readUntil("+++AT?T", 2));
        QCOMPARE(modem.seen.count("+++AT?CA"), 2);
    }

    void channelReportsAndLogLinesAreShown()
    {
        Scripted modem;
        QVERIFY(modem.open());
        QVERIFY(modem.answer({
            { "?X", "CH2 RMS=70 LEVEL=abc L2RBITRATE=1800,1750,2000 R2LBITRATE=1700,1650,2000" },
            { "?X", "boot ok\r\nlink up\r\n" },
        }));
        QWidget* tracking = modem.tracking;
        const QString log = tracking->findChild<QPlainTextEdit*>("logPane")->toPlainText();
        QVERIFY(log.contains(QRegularExpression("\\d\\d:\\d\\d:\\d\\d\\.\\d{3} boot ok\n.*link up")));
        // The charts are redrawn with the next poll.
        QVERIFY(modem.readUntil("+++AT?T", 2));
        QTRY_VERIFY(curve(tracking, "signalPlot", "CH2 RMS"));
        QCOMPARE(lastValue(curve(tracking, "signalPlot", "CH2 RMS")), 70.0);
        QVERIFY(!curve(tracking, "signalPlot", "CH2 LEVEL")); // not a number
        QCOMPARE(lastValue(curve(tracking, "bitratePlot", "CH2 L2RBITRATE")), 1800.0);
        QCOMPARE(lastValue(curve(tracking, "bitratePlot", "CH2 R2LBITRATE")), 1700.0);
    }

    // Opened as the program opens it on a 1366 x 768 screen, with figures,
    // curves and their legends shown: nothing is cut off or covered.
    void defaultWindowShowsEverything()
    {
        Scripted modem;
        modem.window.resize(1366, 740);
        modem.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&modem.window));
        QVERIFY(modem.open());
        QVERIFY(modem.answer({ { "?CA", "1500" },
                               { "?T", "102687" },
                               { "?X", "CH2 RMS=70 LEVEL=213 L2RBITRATE=1800,1750,2000 R2LBITRATE=1700,1650,2000" } }));
        QVERIFY(modem.readUntil("+++AT?T", 2));
        QTRY_VERIFY(curve(modem.tracking, "bitratePlot", "CH2 R2LBITRATE"));
        QMdiSubWindow* window = modem.main->trackingSubWindow();
        QTRY_VERIFY2(clippedWidgets(window).isEmpty(), qPrintable(clippedWidgets(window).join('\n')));
    }

    // Corrupt figures are dropped before they are recorded: one non-finite
    // or absurd value would make a chart's scale unusable (or unbounded).
    void unusableFiguresAreDropped_data()
    {
        QTest::addColumn<QByteArray>("report");
        QTest::newRow("nan") << QByteArray("CH2 RMS=nan LEVEL=nan L2RBITRATE=nan,1,2 R2LBITRATE=nan,1,2");
        QTest::newRow("inf") << QByteArray("CH2 RMS=inf LEVEL=-inf L2RBITRATE=inf,1,2 R2LBITRATE=-inf,1,2");
        QTest::newRow("1e308") << QByteArray("CH2 RMS=1e308 LEVEL=-1e308 L2RBITRATE=1e308,1,2 R2LBITRATE=1e308,1,2");
        QTest::newRow("negative bit rates") << QByteArray("CH2 L2RBITRATE=-5,1,2 R2LBITRATE=-1e9,1,2");
        QTest::newRow("garbage") << QByteArray("CH2 RMS=\x01\xff LEVEL= L2RBITRATE=,,, R2LBITRATE=x");
        QTest::newRow("a channel word of 100 kB") << "CH" + QByteArray(100 * 1024, '2') + " RMS=70 LEVEL=3";
    }

    void unusableFiguresAreDropped()
    {
        QFETCH(QByteArray, report);
        Scripted modem;
        QVERIFY(modem.open());
        QVERIFY(modem.answer({ { "?X", report }, { "?X", "CH3 RMS=70" } }));
        // The charts are redrawn with the next poll.
        QVERIFY(modem.readUntil("+++AT?T", 2));
        QWidget* tracking = modem.tracking;
        QTRY_VERIFY(curve(tracking, "signalPlot", "CH3 RMS"));
        QCOMPARE(tracking->findChild<QwtPlot*>("signalPlot")->itemList(QwtPlotItem::Rtti_PlotCurve).size(), 1);
        QVERIFY(tracking->findChild<QwtPlot*>("bitratePlot")->itemList(QwtPlotItem::Rtti_PlotCurve).isEmpty());
        for (const char* name : { "signalPlot", "bitratePlot", "distancePlot" }) {
            auto* plot = tracking->findChild<QwtPlot*>(name);
            const QwtInterval shown = plot->axisInterval(QwtPlot::yLeft);
            QVERIFY2(qIsFinite(shown.minValue()) && qIsFinite(shown.maxValue()) && shown.width() < 1e7, name);
        }
    }

    void againstTheSimulator()
    {
        SimulatorProcess simulator({ "--nodes", "2" });
        QVERIFY2(simulator.start(), "modemsim does not start");
        MainWindow w;
        ServiceWidget* main = openMain(w, simulator.tcpAddress(1));
        QVERIFY(main);
        QWidget* tracking = openTracking(main);
        QVERIFY(tracking);
        QCOMPARE(tracking->windowTitle(), main->windowTitle() + " Tracking");

        // Node 1 hangs below the ship, node 2 circles it at a fixed depth: the
        // distance between them does not change over time.
        const double expected = NodeMotion::distance(NodeMotion::position(0, 0), NodeMotion::position(1, 0));
        QCOMPARE(NodeMotion::distance(NodeMotion::position(0, 500), NodeMotion::position(1, 500)), expected);

        QTRY_VERIFY_WITH_TIMEOUT(curve(tracking, "signalPlot", "CH2 RMS") && curve(tracking, "signalPlot", "CH2 LEVEL")
                                     && curve(tracking, "distancePlot", "DISTANCE"),
                                 10000);
        QVERIFY(curve(tracking, "signalPlot", "CH2 RMS")->dataSize() > 0);
        QVERIFY(curve(tracking, "signalPlot", "CH2 LEVEL")->dataSize() > 0);
        QVERIFY(curve(tracking, "bitratePlot", "CH2 L2RBITRATE"));
        // The simulator rounds the travel time to a microsecond: 1500 m/s * 0.5 us.
        QVERIFY(qAbs(lastValue(curve(tracking, "distancePlot", "DISTANCE")) - expected) <= 0.00075);
        QCOMPARE(label(tracking, "distanceLabel"), QString::number(expected, 'f', 2) + " m");
        QCOMPARE(label(tracking, "soundSpeedLabel"), QString("1500 m/s"));

        auto* mdi = w.findChild<QMdiArea*>("mdiArea");
        QCOMPARE(mdi->subWindowList().size(), 2);
        mdi->subWindowList().first()->close();
        QTRY_COMPARE(mdi->subWindowList().size(), 0);
    }

    // A profile keeps the channel tracking window: saved with its place and
    // size, opened there again when the profile is loaded.
    void profileRestoresTheWindow()
    {
        SimulatorProcess simulator({ "--nodes", "2" });
        QVERIFY2(simulator.start(), "modemsim does not start");
        MainWindow w;
        // Room for the whole layout, so that it comes back as it was left.
        w.resize(1400, 1000);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QMdiSubWindow* window = w.createService(w.findService("Data terminal"), "tcp", simulator.tcpAddress(1));
        QVERIFY(window);
        auto* main = qobject_cast<ServiceWidget*>(window->widget());
        QVERIFY(openTracking(main));
        main->trackingSubWindow()->setGeometry(30, 40, 500, 420);
        w.saveProfile("watch");
        {
            QSettings s;
            s.beginGroup("watch/services/1");
            QCOMPARE(s.value("name").toString(), QString("Data terminal"));
            QCOMPARE(s.value("tracking").toBool(), true);
            QCOMPARE(s.value("tracking_pos").toPoint(), QPoint(30, 40));
            QCOMPARE(s.value("tracking_size").toSize(), QSize(500, 420));
        }

        w.loadProfile("watch");
        auto* mdi = w.findChild<QMdiArea*>("mdiArea");
        QTRY_COMPARE(mdi->subWindowList().size(), 2);
        ServiceWidget* reopened = nullptr;
        for (QMdiSubWindow* sub : mdi->subWindowList())
            if (auto* widget = qobject_cast<ServiceWidget*>(sub->widget()))
                reopened = widget;
        QVERIFY(reopened && reopened != main);
        QVERIFY(reopened->trackingSubWindow());
        QCOMPARE(reopened->trackingSubWindow()->pos(), QPoint(30, 40));
        QCOMPARE(reopened->trackingSubWindow()->size(), QSize(500, 420));
        QCOMPARE(reopened->trackingSubWindow()->widget()->windowTitle(), reopened->windowTitle() + " Tracking");
    }
};

QTEST_MAIN(ChannelTrackingTest)
#include "tst_channeltracking.moc"
