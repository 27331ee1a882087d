/*
 * Tests the TCP live output: after reset() the tracking service listens on port 9800, and it
 * writes each accepted fix to every connected client as "$key,…,x,y,z\r\n". One test drives the
 * real modem simulator through SimulatedMainService; the others call usblAvailableSlot directly.
 * HOME is a fresh temporary directory for each test, and QSettings is sent to an INI file in a
 * temporary folder for the whole run, so the listen-address setting can be changed. Helpers read
 * plot curves by pen colour, wait until the service has taken on a client socket, gather complete
 * lines, and read the file named in the log path field.
 */
#include "QuietLog.h"
#include "LiveOutput.h"
#include "MainService.h"
#include "Modem.h"
#include "SimulatedMainService.h"
#include "USBLTracking.h"
#include "USBLTrackingPlot.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <qwt_plot_curve.h>

namespace {
// The service is expected to use this same port: the tests check it through serverPort and in the
// text of the port-taken error.
constexpr quint16 LivePort = 9800;
}

// The live output on the fixed port 9800 (this program owns it while it runs)
// and the whole road of a fix from the real simulator to a TCP client.
class UsblTrackingLiveTest : public QObject
{
    Q_OBJECT

private:
    // home is replaced at each init, which deletes the previous directory. settingsDir lives as
    // long as the test object, so it spans all tests.
    QScopedPointer<QTemporaryDir> home;
    QTemporaryDir settingsDir;

    // Matches pen colours exactly and concatenates curves of the same colour, as the window tests
    // do.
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
        // The TCP connection can complete before the service has accepted it. The function waits
        // for a QTcpSocket child, but findChild returns any one, so for a second client the wait
        // is already satisfied and the test counts the children instead.
        client.connectToHost(QHostAddress::LocalHost, LivePort);
        if (!client.waitForConnected(5000))
            return false;
        return QTest::qWaitFor([&service] { return service.findChild<QTcpSocket*>() != nullptr; });
    }

    // Takes only complete lines, leaving a partial line in the socket, and returns the whole list
    // collected so far, so the QTRY macros can call it over and over.
    static QStringList readLines(QTcpSocket& client, QStringList& received)
    {
        while (client.canReadLine())
            received << QString::fromLatin1(client.readLine());
        return received;
    }

    // The field holds native separators, which are converted back before the file is opened; an
    // unopenable file gives "<missing>".
    static QStringList logLines(const USBLTracking& service)
    {
        QFile file(QDir::fromNativeSeparators(service.findChild<QLineEdit*>("logToLineEdit")->text()));
        if (!file.open(QIODevice::ReadOnly))
            return { "<missing>" };
        return QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        // Makes each QSettings() in the tests read and write an INI file in settingsDir.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    }

    void init()
    {
        home.reset(new QTemporaryDir);
        qputenv("HOME", home->path().toLocal8Bit());
    }

    void fixesFromTheSimulatorReachPlotAndClient()
    {
        SimulatedMainService live;
        // open() returning false means the simulator process did not start.
        QVERIFY2(live.open(), "modemsim did not start");
        MainService& main = live.main;
        Modem* modem = live.modem;
        QSignalSpy fixes(modem, &Modem::usblAvailable);
        QSignalSpy sent(modem, &Modem::backEscSeqSent);
        main.start();

        USBLTracking usbl;
        main.setUSBLTrackingService(&usbl);
        usbl.reset();
        QTcpSocket client;
        QVERIFY(connectClient(client, usbl));

        QStringList received;
        // Waits up to 10 s for two lines, then checks that a "?UP" query went out. Each line is
        // matched with the spied fix of the same key: the second field must be equal, and the
        // coordinates must agree within 1e-3, because the line carries only six significant
        // digits.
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
        // The newest line's x and y are the red point, and every earlier line is one blue point.
        QCOMPARE(dots(usbl, Qt::red), QVector<QPointF> { QPointF(newest.at(2).toDouble(), newest.at(3).toDouble()) });
        QCOMPARE(dots(usbl, Qt::blue).size(), received.size() - 1);

        sent.clear();
        // Compensation clears the plot down to the black mark, and within 5 s the newest USBL
        // query sent is "?UPX".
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
        // The main service goes out of scope inside the block, and afterwards parentService has to
        // be null. statusSlot must still run afterwards, with invokeMethod reporting success.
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
        // Key 7 arrives twice and produces one line in each output. Once key 8 arrives, only key
        // 7's point is in the blue history.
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
        QCOMPARE(logLines(usbl), (QStringList { "7,3,1.5,-2,0", "8,3,2.5,-3,1" }));
        QCOMPARE(dots(usbl, Qt::blue), QVector<QPointF> { QPointF(1.5, -2) });
    }

    // Every client connected gets every line, whoever came first.
    void everyClientGetsEveryLine()
    {
        // The count of two socket children shows that the service has accepted both clients before
        // any line is sent.
        USBLTracking usbl;
        usbl.reset();
        QTcpSocket first;
        QTcpSocket second;
        QVERIFY(connectClient(first, usbl));
        QVERIFY(connectClient(second, usbl));
        QTRY_COMPARE(usbl.findChildren<QTcpSocket*>().size(), 2);

        usbl.usblAvailableSlot(7, 3, 1.5, -2, 0);
        usbl.usblAvailableSlot(8, 3, 2.5, -3, 1);
        const QStringList expected { "$7,3,1.5,-2,0\r\n", "$8,3,2.5,-3,1\r\n" };
        QStringList toFirst;
        QStringList toSecond;
        QTRY_COMPARE(readLines(first, toFirst), expected);
        QTRY_COMPARE(readLines(second, toSecond), expected);

        // One leaves; the other goes on.
        first.disconnectFromHost();
        QTRY_COMPARE(usbl.findChildren<QTcpSocket*>().size(), 1);
        usbl.usblAvailableSlot(9, 3, 0, 0, 0);
        QTRY_COMPARE(readLines(second, toSecond).size(), 3);
        QCOMPARE(toSecond.last(), QString("$9,3,0,0,0\r\n"));
    }

    // What a client sends is read and forgotten: it cannot make the program
    // hold it, and the lines still go out.
    void clientInputIsDiscarded()
    {
        // 16 MiB are written; the test waits up to 20 s for them to leave the client, then until
        // the service's socket has nothing left unread. A later fix still arrives as exactly one
        // line.
        USBLTracking usbl;
        usbl.reset();
        QTcpSocket client;
        QVERIFY(connectClient(client, usbl));
        const QByteArray block(1024 * 1024, 'x');
        for (int i = 0; i < 16; ++i)
            client.write(block);
        QTRY_COMPARE_WITH_TIMEOUT(client.bytesToWrite(), qint64(0), 20000);
        auto* far = usbl.findChild<QTcpSocket*>();
        QVERIFY(far);
        QTRY_COMPARE(far->bytesAvailable(), qint64(0));

        usbl.usblAvailableSlot(5, 1, 2, 3, 4);
        QStringList received;
        QTRY_COMPARE(readLines(client, received), QStringList { "$5,1,2,3,4\r\n" });
    }

    // A client that stops reading is let go before its lines fill the memory.
    void clientThatDoesNotReadIsDropped()
    {
        QuietLog quiet("oxa.posplot");
        USBLTracking usbl;
        usbl.reset();
        QTcpSocket client;
        // Small kernel and Qt buffers make the client stop taking data early, so the service's
        // outgoing backlog grows. Fixes go in batches of 1000, and after each batch the backlog
        // may be at most twice MaxBacklogBytes.
        client.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        client.setReadBufferSize(4096);
        QVERIFY(connectClient(client, usbl));
        QTRY_VERIFY(usbl.findChild<QTcpSocket*>());
        QPointer<QTcpSocket> far = usbl.findChild<QTcpSocket*>();

        int key = 0;
        // The loop ends when the service deletes its socket (the QPointer then becomes null), when
        // the socket leaves the connected state, or after two million keys, which the last check
        // treats as never dropped.
        while (far && far->state() == QAbstractSocket::ConnectedState && key < 2000000) {
            for (int i = 0; i < 1000; ++i, ++key)
                usbl.usblAvailableSlot(key + 1, 1, 2, 3, 4);
            QCoreApplication::processEvents();
            if (far)
                QVERIFY2(far->bytesToWrite() <= 2 * LiveOutput::MaxBacklogBytes, qPrintable(QString::number(key)));
        }
        QTRY_VERIFY(!far);
        // Reading again, it finds the end of its lines.
        client.setReadBufferSize(0);
        // The comma operator drains the client before each state read, so buffered lines cannot
        // hold off the disconnect.
        QTRY_COMPARE((client.readAll(), client.state()), QAbstractSocket::UnconnectedState);
        QVERIFY2(key < 2000000, "the client was never dropped");
    }

    // Positions are for this workstation unless the user opens them to the
    // network in the settings store.
    void listensOnTheConfiguredAddress_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<QString>("address");
        QTest::newRow("loopback by default") << QVariant() << "127.0.0.1";
        QTest::newRow("every IPv4 address") << QVariant("0.0.0.0") << "0.0.0.0";
        QTest::newRow("not an address: loopback") << QVariant("anywhere") << "127.0.0.1";
    }

    void listensOnTheConfiguredAddress()
    {
        QFETCH(QVariant, setting);
        QFETCH(QString, address);
        // Storing an invalid QVariant is followed by remove(), so the default row really has no
        // key. The key is removed again after reset(), which has already read it, so later tests
        // start without it.
        QSettings().setValue("liveOutput/address", setting);
        if (!setting.isValid())
            QSettings().remove("liveOutput/address");
        USBLTracking usbl;
        usbl.reset();
        QSettings().remove("liveOutput/address");
        auto* server = usbl.findChild<QTcpServer*>();
        QVERIFY(server && server->isListening());
        QCOMPARE(server->serverAddress(), QHostAddress(address));
        QCOMPARE(server->serverPort(), LivePort);
    }

    void takenPortLeavesPlotAndLog()
    {
        // The holder takes the port on AnyIPv4 before the service tries to listen.
        QTcpServer holder;
        // If another program holds the port, it is just as taken.
        holder.listen(QHostAddress::AnyIPv4, LivePort);
        USBLTracking usbl;
        QSignalSpy errors(&usbl, &AbstractService::error);
        // One error, naming 9800, reports the taken port, while the plot and the log go on
        // working.
        usbl.reset();
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.at(0).at(0).toString().contains("9800"));

        usbl.findChild<QCheckBox*>("logToCheckBox")->setChecked(true);
        usbl.usblAvailableSlot(1, 2, 3, 4, 5);
        QCOMPARE(dots(usbl, Qt::red), QVector<QPointF> { QPointF(3, 4) });
        QCOMPARE(logLines(usbl), QStringList { "1,2,3,4,5" });

        // Once the port is free, a reset brings the live output up.
        QVERIFY2(holder.isListening(), "port 9800 is held by another program");
        holder.close();
        // A second reset() after the port is free must start listening without another error, and
        // a newly connected client then receives the next fix.
        usbl.reset();
        QCOMPARE(errors.size(), 1);
        QTcpSocket client;
        QVERIFY(connectClient(client, usbl));
        usbl.usblAvailableSlot(2, 2, 3, 4, 5);
        QStringList received;
        QTRY_COMPARE(readLines(client, received), QStringList { "$2,2,3,4,5\r\n" });
    }
};

// QTEST_MAIN provides main(), and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(UsblTrackingLiveTest)
#include "tst_usbltracking_live.moc"
