#include "AbstractService.h"
#include "Modem.h"
#include "SimulatorProcess.h"
#include "TcpConnection.h"
#include "USBLTracking.h"
#include "USBLTrackingPlot.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <qwt_plot_curve.h>

namespace {
constexpr quint16 LivePort = 9800;
}

// A main service of its own: a modem on a TCP link, nothing else.
class MainService : public AbstractService
{
    Q_OBJECT

public:
    AbstractService* createInstance() override { return new MainService; }
};

// The live output on the fixed port 9800 (this program owns it while it runs)
// and the whole road of a fix from the real simulator to a TCP client.
class UsblTrackingLiveTest : public QObject
{
    Q_OBJECT

private:
    QScopedPointer<QTemporaryDir> home;

    static QVector<QPointF> dots(const USBLTracking& service, const QColor& colour)
    {
        QVector<QPointF> points;
        auto* plot = service.findChild<USBLTrackingPlot*>("usblTrackingPlot");
        for (QwtPlotItem* item : plot->itemList(QwtPlotItem::Rtti_PlotCurve)) {
            auto* curve = static_cast<QwtPlotCurve*>(item);
            if (curve->pen().color() == colour) {
                for (size_t i = 0; i < curve->dataSize(); ++i)
                    points << curve->sample(i);
            }
        }
        return points;
    }

    // A client of the live output, once the service has taken it on.
    static bool connectClient(QTcpSocket& client, const USBLTracking& service)
    {
        client.connectToHost(QHostAddress::LocalHost, LivePort);
        if (!client.waitForConnected(5000))
            return false;
        QDeadlineTimer deadline(5000);
        while (!service.findChild<QTcpSocket*>() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return service.findChild<QTcpSocket*>() != nullptr;
    }

    static QStringList readLines(QTcpSocket& client, QStringList& received)
    {
        while (client.canReadLine())
            received << QString::fromLatin1(client.readLine());
        return received;
    }

    QStringList logLines() const
    {
        QFile file(home->filePath("T4R-OXA/Logs/usbl.log"));
        if (!file.open(QIODevice::ReadOnly))
            return { "<missing>" };
        return QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private slots:
    void init()
    {
        home.reset(new QTemporaryDir);
        qputenv("HOME", home->path().toLocal8Bit());
    }

    void fixesFromTheSimulatorReachPlotAndClient()
    {
        SimulatorProcess simulator({ "--nodes", "2" });
        QVERIFY2(simulator.start(), "modemsim did not start");
        MainService main;
        auto* modem = new Modem(new TcpConnection(simulator.tcpAddress(1)));
        main.setModem(modem);
        QSignalSpy fixes(modem, &Modem::usblAvailable);
        QSignalSpy sent(modem, &Modem::backEscSeqSent);
        main.start();

        USBLTracking usbl;
        main.setUSBLTrackingService(&usbl);
        usbl.reset();
        QTcpSocket client;
        QVERIFY(connectClient(client, usbl));

        QStringList received;
        QTRY_VERIFY_WITH_TIMEOUT(readLines(client, received).size() >= 2, 10000);
        QVERIFY(sent.contains(QVariantList { "?UP" }));
        for (const QString& line : received) {
            QVERIFY2(line.startsWith('$') && line.endsWith("\r\n"), qPrintable(line));
            const QStringList fields = line.mid(1).trimmed().split(',');
            QCOMPARE(fields.size(), 5);
            // The fix the modem delivered with that key, to the line's 6 digits.
            auto fix = std::find_if(fixes.cbegin(), fixes.cend(),
                                    [&](const QVariantList& f) { return f.at(0).toString() == fields.at(0); });
            QVERIFY2(fix != fixes.cend(), qPrintable(line));
            QCOMPARE(fields.at(1).toInt(), fix->at(1).toInt());
            for (int i = 2; i < 5; ++i)
                QVERIFY2(qAbs(fields.at(i).toDouble() - fix->at(i).toDouble()) < 1e-3, qPrintable(line));
        }
        const QStringList newest = received.last().mid(1).trimmed().split(',');
        QCOMPARE(dots(usbl, Qt::red), QVector<QPointF> { QPointF(newest.at(2).toDouble(), newest.at(3).toDouble()) });
        QCOMPARE(dots(usbl, Qt::blue).size(), received.size() - 1);

        sent.clear();
        usbl.findChild<QCheckBox*>("motionCompensationCheckBox")->setChecked(true);
        QCOMPARE(dots(usbl, Qt::black), QVector<QPointF> { QPointF(0, 0) });
        QVERIFY(dots(usbl, Qt::red).isEmpty());
        // The modem polls its own status in between: look at the USBL queries only.
        const auto lastQuery = [&sent] {
            QString last;
            for (const QVariantList& command : sent) {
                if (command.at(0).toString().startsWith("?UP"))
                    last = command.at(0).toString();
            }
            return last;
        };
        QTRY_COMPARE_WITH_TIMEOUT(lastQuery(), QString("?UPX"), 5000);
    }

    void noPollAfterTheMainServiceWent()
    {
        USBLTracking usbl;
        {
            MainService main;
            main.setUSBLTrackingService(&usbl);
            usbl.reset();
            QCOMPARE(usbl.parentService(), &main);
        }
        QCOMPARE(usbl.parentService(), nullptr);
        QVERIFY(QMetaObject::invokeMethod(&usbl, "statusSlot"));
    }

    void duplicateKeyGivesOneLineInEveryOutput()
    {
        USBLTracking usbl;
        usbl.reset();
        QTcpSocket client;
        QVERIFY(connectClient(client, usbl));
        usbl.findChild<QCheckBox*>("logToCheckBox")->setChecked(true);

        usbl.usblAvailableSlot(7, 3, 1.5, -2, 0);
        usbl.usblAvailableSlot(7, 3, 1.5, -2, 0);
        usbl.usblAvailableSlot(8, 3, 2.5, -3, 1);

        QStringList received;
        QTRY_VERIFY(readLines(client, received).size() >= 2);
        QCOMPARE(received, (QStringList { "$7,3,1.5,-2,0\r\n", "$8,3,2.5,-3,1\r\n" }));
        QCOMPARE(logLines(), (QStringList { "7,3,1.5,-2,0", "8,3,2.5,-3,1" }));
        QCOMPARE(dots(usbl, Qt::blue), QVector<QPointF> { QPointF(1.5, -2) });
    }

    void takenPortLeavesPlotAndLog()
    {
        QTcpServer holder;
        // If another program holds the port, it is just as taken.
        holder.listen(QHostAddress::AnyIPv4, LivePort);
        USBLTracking usbl;
        QSignalSpy errors(&usbl, &AbstractService::error);
        usbl.reset();
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.at(0).at(0).toString().contains("9800"));

        usbl.findChild<QCheckBox*>("logToCheckBox")->setChecked(true);
        usbl.usblAvailableSlot(1, 2, 3, 4, 5);
        QCOMPARE(dots(usbl, Qt::red), QVector<QPointF> { QPointF(3, 4) });
        QCOMPARE(logLines(), QStringList { "1,2,3,4,5" });

        // Once the port is free, a reset brings the live output up.
        QVERIFY2(holder.isListening(), "port 9800 is held by another program");
        holder.close();
        usbl.reset();
        QCOMPARE(errors.size(), 1);
        QTcpSocket client;
        QVERIFY(connectClient(client, usbl));
        usbl.usblAvailableSlot(2, 2, 3, 4, 5);
        QStringList received;
        QTRY_COMPARE(readLines(client, received), QStringList { "$2,2,3,4,5\r\n" });
    }
};

QTEST_MAIN(UsblTrackingLiveTest)
#include "tst_usbltracking_live.moc"
