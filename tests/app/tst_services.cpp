/*
 * Tests MainWindow with the test plug-ins loaded: finding services, opening them on "tcp",
 * "serial" and unknown interfaces, the Service menu, reopening lost links and the remote address
 * field. The test plays the modem itself: two localhost QTcpServer listeners take the connections
 * a service opens on "tcp", and the test reads the commands sent and writes answers built by
 * ModemProtocol::answerLine. Settings are pointed at a temporary INI location once in
 * initTestCase. Each test builds its own MainWindow, while the servers are shared, so each test
 * takes its peer with nextPeer; serial tests use PtyPair to make a device appear and disappear at
 * a path.
 */
#include "AbstractConnection.h"
#include "AbstractService.h"
#include "MainWindow.h"
#include "MessageLog.h"
#include "ModalAnswerer.h"
#include "Modem.h"
#include "ModemProtocol.h"
#include "PtyPair.h"
#include "ServiceInterface.h"
#include "ServiceWidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSerialPort>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

// The main window with the test plug-ins: loading, opening services on real
// transports, sub-services and the Service menu.
class ServicesTest : public QObject
{
    Q_OBJECT

private:
    // Receives the INI settings for the whole run.
    QTemporaryDir settingsDir;
    // Default peer for open(); a second listener lets two services run at once on different
    // addresses.
    QTcpServer server;

    QTcpServer otherServer;

    // Builds the "host:port" address given to the "tcp" interface.
    static QString addressOf(const QTcpServer& s) { return QString("127.0.0.1:%1").arg(s.serverPort()); }
    QString address() const { return addressOf(server); }
    static QString lastError(MainWindow& w) { return w.lastError; }
    // Found by object name; its actions change with the open services.
    static QMenu* serviceMenu(MainWindow& w) { return w.findChild<QMenu*>("menuService"); }

    // Opens the test service on "tcp" to `peer` and returns the modem's peer socket.
    QTcpSocket* open(MainWindow& w, QMdiSubWindow** window = nullptr, QTcpServer* peer = nullptr)
    {
        // With no peer given, the service connects to `server`.
        QTcpServer* s = peer ? peer : &server;
        AbstractService* prototype = w.findService("Fake service");
        QMdiSubWindow* sub = w.createService(prototype, "tcp", addressOf(*s));
        if (window)
            *window = sub;
        // A refused creation gives a null window and no peer is waited for; otherwise this waits
        // up to 3 s for the service's connection and gives null if none came.
        return sub ? nextPeer(*s) : nullptr;
    }

    // Waits for the next client while the event loop runs on.
    static QTcpSocket* nextPeer(QTcpServer& s, int ms = 3000)
    {
        (void)QTest::qWaitFor([&s] { return s.hasPendingConnections(); }, ms);
        // The wait's result is ignored: nextPendingConnection returns null when nothing arrived,
        // and callers check that.
        return s.nextPendingConnection();
    }

    static QByteArray readUntil(QTcpSocket* peer, const QByteArray& wanted, int ms = 3000)
    {
        // Everything read is kept, not only up to `wanted`, so callers can search or count earlier
        // commands; after `ms` it returns what it has even without `wanted`.
        QByteArray seen;
        (void)QTest::qWaitFor(
            [&] {
                seen += peer->readAll();
                return seen.contains(wanted);
            },
            ms);
        return seen;
    }

    // Null when the sub-window holds something other than a ServiceWidget.
    static ServiceWidget* widgetOf(QMdiSubWindow* window) { return qobject_cast<ServiceWidget*>(window->widget()); }

private slots:
    void initTestCase()
    {
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        // Any free port; addresses are built from serverPort().
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QVERIFY(otherServer.listen(QHostAddress::LocalHost));
    }

    void loadingFindsServicesAcrossThePluginBoundary()
    {
        MessageLog log;
        MainWindow w;
        // Only "Fake service" is listed by name, yet loading finds two services and findService
        // reaches both, matching names regardless of case as "fake SERVICE" shows.
        QCOMPARE(w.serviceNames(), QStringList({ "Fake service" }));
        QVERIFY(log.all().contains("Trying to load  \"not-a-plugin.txt\""));
        QVERIFY(log.containsPart("not-a-plugin.txt"));
        QVERIFY(log.containsPart("Not a service, skipped"));
        QCOMPARE(log.count("Found service!"), 2);
        for (const char* name : { "fake SERVICE", "USBL Tracking" }) {
            AbstractService* prototype = w.findService(name);
            QVERIFY2(prototype, name);
            QVERIFY(qobject_cast<ServiceInterface*>(prototype));
        }
        QVERIFY(!w.findService("Modem configurator"));
    }

    void menusFollowTheOpenServices()
    {
        MainWindow w;
        // With no service open the menu is empty.
        QVERIFY(serviceMenu(w)->actions().isEmpty());
        QTcpSocket* first = open(w);
        QVERIFY(first);
        // With one service the menu holds its eight commands directly, all enabled and none a
        // sub-menu.
        QCOMPARE(serviceMenu(w)->actions().size(), 8);
        for (QAction* a : serviceMenu(w)->actions())
            QVERIFY(a->isEnabled() && !a->menu());

        // A second service, on "mock", turns the menu into one sub-menu per service, each with the
        // eight commands.
        QVERIFY(w.createService(w.findService("Fake service"), "mock", address()));
        QCOMPARE(serviceMenu(w)->actions().size(), 2);
        for (QAction* a : serviceMenu(w)->actions())
            QCOMPARE(a->menu()->actions().size(), 8);
        w.closeAllSubWindows();
        // Closing is not immediate, so it is polled; afterwards the eight commands return,
        // disabled.
        QTRY_COMPARE(serviceMenu(w)->actions().size(), 8);
        QVERIFY(!serviceMenu(w)->actions().first()->isEnabled());
    }

    void creationRefusals_data()
    {
        QTest::addColumn<QString>("interface");
        QTest::addColumn<bool>("sameAddress");
        QTest::addColumn<QString>("error");
        // "busy" asks for the "tcp" address already in use by the first service; the other row
        // asks for an interface that does not exist.
        QTest::newRow("busy") << "tcp" << true << "Address %1 is busy";
        QTest::newRow("unknown interface") << "bogus" << false << "Can't create bogus connection";
    }
    void creationRefusals()
    {
        QFETCH(QString, interface);
        QFETCH(QString, error);
        MainWindow w;
        QVERIFY(open(w));
        // Both rows use the address the service opened just above holds.
        QMdiSubWindow* again = w.createService(w.findService("Fake service"), interface, address());
        QVERIFY(!again);
        const QString expected = error.contains("%1") ? error.arg(address()) : error;
        QCOMPARE(lastError(w), expected);
        // A refusal adds no service.
        QCOMPARE(w.loadedServices().size(), 1);

        QString shown;
        // showError opens a modal box and runs its own event loop; this zero-delay timer fires
        // inside that loop, records the box's texts and accepts it so showError returns.
        QTimer::singleShot(0, [&shown] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box) {
                shown = box->text() + "|" + box->informativeText();
                box->accept();
            }
        });
        w.showError();
        // The title text is "Error" and the message is shown bold in the informative text.
        QCOMPARE(shown, "Error|<b>" + expected + "</b>");
    }

    // "&7 Close acoustic connection" from the sub-menu of one service reaches
    // that service's modem only.
    void serviceMenuCommandGoesToItsOwnModem()
    {
        MainWindow w;
        QMdiSubWindow* firstWindow = nullptr;
        QTcpSocket* first = open(w, &firstWindow);
        QTcpSocket* second = open(w, nullptr, &otherServer);
        QVERIFY(first && second);
        // Waiting for each modem's "?AL" question makes sure both links are running before the
        // command is sent.
        readUntil(first, "?AL");
        readUntil(second, "?AL");

        QMenu* sub = nullptr;
        for (QAction* a : serviceMenu(w)->actions())
            if (a->menu() && a->menu()->property("serviceWidget").value<QObject*>() == firstWindow->widget())
                sub = a->menu();
        QVERIFY(sub);
        for (QAction* a : sub->actions())
            if (a->text() == "&7 Close acoustic connection")
                a->trigger();
        // The command reaches the first modem as "+++ATH1\n".
        QVERIFY(readUntil(first, "+++ATH1\n").contains("+++ATH1\n"));
        // The other modem's next status question comes after anything the
        // command could have sent it.
        const QByteArray other = readUntil(second, "?AL");
        QVERIFY(other.contains("?AL"));
        QVERIFY(!other.contains("ATH1"));
    }

    // A restart drops the acoustic link and what the modem holds: it is
    // sent only once the operator agrees, and the window says it was sent.
    void restartModemAsksFirst()
    {
        MainWindow w;
        QMdiSubWindow* window = nullptr;
        QTcpSocket* peer = open(w, &window);
        QVERIFY(peer);
        // Answering "?AL" with "1" makes the service go on to ask "?CA"; everything read is kept
        // in `seen` so the later count covers the whole session.
        QByteArray seen = readUntil(peer, "?AL");
        peer->write(ModemProtocol::answerLine("?AL", "1"));
        seen += readUntil(peer, "?CA");
        auto* status = window->widget()->findChild<QLabel*>("statusBarLabel");
        auto restart = [&w] {
            for (QAction* a : serviceMenu(w)->actions())
                if (a->text() == "&2 Restart modem")
                    a->trigger();
        };
        {
            // Answers the confirmation with No and records its text; the scope ends this answerer
            // before the next one is made.
            ModalAnswerer answerer(ModalAnswerer::clicking(QMessageBox::No));
            restart();
            QCOMPARE(answerer.seen.size(), 1);
            // The question names the service by its window title, with the modem number "1" from
            // the "?AL" answer.
            QVERIFY2(answerer.seen.first().startsWith("Restart the modem of \"Fake service (Modem #1)\"?"),
                     qPrintable(answerer.seen.first()));
        }
        // After No, the status label shows no restart.
        QVERIFY(!status->text().contains("Restart"));
        ModalAnswerer answerer(ModalAnswerer::clicking(QMessageBox::Yes));
        restart();
        seen += readUntil(peer, "+++ATZ\n");
        // Exactly one "+++ATZ\n" in everything seen since opening, so the refused attempt sent
        // none.
        QCOMPARE(seen.count("+++ATZ\n"), 1);
        QCOMPARE(status->text(), QString("Restart command sent to the modem"));
    }

    void lostLinkIsReopenedASecondLater()
    {
        MainWindow w;
        QMdiSubWindow* window = nullptr;
        QTcpSocket* peer = open(w, &window);
        QVERIFY(peer);
        QSignalSpy connected(widgetOf(window)->service(), SIGNAL(connected()));
        peer->write(ModemProtocol::answerLine("?AL", "1"));
        // The service reports connected once the "?AL" answer arrives.
        QVERIFY(connected.wait(3000));
        QElapsedTimer timer;
        timer.start();
        peer->disconnectFromHost();
        QVERIFY(nextPeer(server, 4000));
        // The link is reopened no sooner than about a second; 900 ms leaves room for timer slack.
        QVERIFY2(timer.elapsed() >= 900, qPrintable(QString::number(timer.elapsed())));
    }

    // Lost before the modem ever answered: no inactivity to report, yet the
    // link is reopened a second later all the same.
    void linkLostBeforeAnyDataIsReopened()
    {
        MainWindow w;
        QTcpSocket* peer = open(w);
        QVERIFY(peer);
        QElapsedTimer timer;
        timer.start();
        // abort() drops the connection at once, before any answer was sent.
        peer->abort();
        // The reopening must come within 1.8 s and not before 900 ms.
        QVERIFY(nextPeer(server, 1800));
        QVERIFY2(timer.elapsed() >= 900, qPrintable(QString::number(timer.elapsed())));
    }

    // A window that asks the modem for something several times a second (as
    // the USBL window does), whatever the state of the link: while the modem
    // is away the asking fails quietly, and the link is tried until the modem
    // is back, whether it comes up after the program or comes back after a loss.
    void linkRetriedWhileAWindowKeepsAsking_data()
    {
        QTest::addColumn<bool>("upFirst");
        QTest::newRow("modem up half a second after the program") << false;
        QTest::newRow("modem gone and back on the same port") << true;
    }
    void linkRetriedWhileAWindowKeepsAsking()
    {
        QFETCH(bool, upFirst);
        MessageLog log;
        QTcpServer modem;
        QVERIFY(modem.listen(QHostAddress::LocalHost));
        const quint16 port = modem.serverPort();
        // In the "modem up later" row the port is freed, so the service starts with nothing
        // listening there.
        if (!upFirst)
            modem.close();
        MainWindow w;
        QMdiSubWindow* window = w.createService(w.findService("Fake service"), "tcp", "127.0.0.1:" + QString::number(port));
        QVERIFY(window);
        AbstractService* service = widgetOf(window)->service();
        QTimer asking;
        // Asks "?UP" every 100 ms whatever the state of the link.
        connect(&asking, &QTimer::timeout, service, [service] { service->sendBackEscSeq("?UP"); });
        asking.start(100);

        if (upFirst) {
            QTcpSocket* first = nextPeer(modem);
            QVERIFY(first);
            QSignalSpy connected(service, &AbstractService::connected);
            first->write(ModemProtocol::answerLine("?AL", "1"));
            QVERIFY(connected.wait(3000));
            // The question reaches the modem as "+++AT?UP\n".
            QVERIFY(readUntil(first, "+++AT?UP\n").contains("+++AT?UP\n"));
            // Both the listener and the link go, so reconnection attempts are refused for the 2.5
            // s that follow while the asking goes on.
            modem.close();
            first->abort();
            QTest::qWait(2500); // away long enough for a few attempts and many questions
        } else {
            QTest::qWait(500);
        }
        // The modem comes back on the same port.
        QVERIFY(modem.listen(QHostAddress::LocalHost, port));
        QElapsedTimer back;
        back.start();
        QTcpSocket* peer = nextPeer(modem, 5000);
        QVERIFY2(peer, "the link was never tried again");
        qInfo() << "link back" << back.elapsed() << "ms after the modem";
        QVERIFY(readUntil(peer, "+++AT?UP\n").contains("+++AT?UP\n"));
        // Asking while the link was down must have logged no write or stream errors.
        QVERIFY(!log.containsPart("Can't write"));
        QVERIFY(!log.containsPart("DataStream error"));
    }

    // "Reconnect now" from the Service menu opens the link again at once, not
    // after the second a lost link waits.
    void reconnectNowFromTheServiceMenu()
    {
        MainWindow w;
        QTcpSocket* first = open(w);
        QVERIFY(first);
        QAction* reconnect = nullptr;
        for (QAction* a : serviceMenu(w)->actions())
            if (a->text() == "&8 Reconnect now")
                reconnect = a;
        QVERIFY(reconnect);
        QElapsedTimer timer;
        timer.start();
        reconnect->trigger();
        // Reconnect now must open the link within 500 ms, well under the second a lost link waits.
        QTcpSocket* again = nextPeer(server, 3000);
        QVERIFY(again);
        QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
        // The program closes the old connection.
        QTRY_COMPARE(first->state(), QAbstractSocket::UnconnectedState);
    }

    // A serial device missing at the start is tried once a second, and the
    // link comes up by itself once the device appears.
    void failingOpenIsRetriedEverySecond()
    {
        QTemporaryDir dir;
        // Nothing exists at this path yet.
        const QString device = dir.path() + "/ttyModem";
        MessageLog log;
        MainWindow w;
        QMdiSubWindow* window = w.createService(w.findService("Fake service"), "serial", device);
        QVERIFY(window);
        const AbstractConnection* link = widgetOf(window)->service()->modem->connection();
        QElapsedTimer timer;
        timer.start();
        // Two "Opening modem" lines within 2 s, the second at least 800 ms after creation: one
        // retry about a second later.
        QTRY_COMPARE_WITH_TIMEOUT(log.count("Service: Opening modem"), 2, 2000);
        QVERIFY2(timer.elapsed() >= 800, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!link->isConnected());

        PtyPair pair;
        QVERIFY(pair.start(device));
        // Once PtyPair creates the device at that path, the link comes up without further action.
        QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), 2000);
    }

    // A serial adapter pulled out and put back: the service notices, reopens
    // the link by itself once the device is back, and the modem is probed on
    // it again.
    void serialDevicePulledOutAndBack()
    {
        QTemporaryDir dir;
        const QString device = dir.path() + "/ttyModem";
        const QString farEnd = dir.path() + "/ttyFar";
        PtyPair pair;
        // The service opens `device`; the test reads the modem side at `farEnd`.
        QVERIFY(pair.start(device, farEnd));
        MainWindow w;
        QMdiSubWindow* window = w.createService(w.findService("Fake service"), "serial", device);
        QVERIFY(window);
        AbstractService* service = widgetOf(window)->service();
        const AbstractConnection* link = service->modem->connection();
        QTRY_VERIFY(link->isConnected());

        QSignalSpy lost(service, &AbstractService::disconnected);
        // Removing the pair makes the service emit disconnected.
        pair.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!lost.isEmpty(), 2000);
        QVERIFY(!link->isConnected());

        QVERIFY(pair.start(device, farEnd));
        QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), 2500);
        QSerialPort modemSide(farEnd);
        QVERIFY(modemSide.open(QIODevice::ReadWrite));
        QByteArray seen;
        // On serial the probe ends in "\r", where on "tcp" it ends in "\n".
        QTRY_VERIFY_WITH_TIMEOUT((seen += modemSide.readAll()).contains("+++AT?AL\r"), 3000);
    }

    void usblTrackingTogglesAndClosesWithItsService()
    {
        MainWindow w;
        QMdiSubWindow* window = nullptr;
        QVERIFY(open(w, &window));
        ServiceWidget* widget = widgetOf(window);
        auto* mdi = w.findChild<QMdiArea*>("mdiArea");
        // The USBL toggle button has the object name "pushButton".
        QPushButton* usbl = widget->findChild<QPushButton*>("pushButton");

        usbl->click();
        QVERIFY(widget->usblTrackingSubWindow());
        QCOMPARE(widget->usblTrackingSubWindow()->widget()->windowTitle(), widget->windowTitle() + " USBL");
        QVERIFY(widget->service()->hasUSBLTrackingService());
        // The USBL window is a second sub-window, yet the loaded services stay at one.
        QCOMPARE(mdi->subWindowList().size(), 2);
        QCOMPARE(w.loadedServices().size(), 1);

        usbl->click();
        // A second click closes it; removal is not immediate, so it is polled.
        QTRY_VERIFY(!widget->usblTrackingSubWindow());
        QCOMPARE(mdi->subWindowList().size(), 1);

        widget->findChild<QPushButton*>("showTrackingPushButton")->click();
        QCOMPARE(mdi->subWindowList().size(), 1); // no channel tracking plug-in here

        usbl->click();
        QCOMPARE(mdi->subWindowList().size(), 2);
        window->close();
        // Closing the service window also closes its USBL window.
        QTRY_COMPARE(mdi->subWindowList().size(), 0);
    }

    // The remote address field against a scripted modem: a refused setting
    // turns it red and asks again a second later; the answer turns it white.
    void remoteAddressRoundTrip()
    {
        MainWindow w;
        QMdiSubWindow* window = nullptr;
        QTcpSocket* peer = open(w, &window);
        QVERIFY(peer);
        ServiceWidget* widget = widgetOf(window);
        readUntil(peer, "?AL");
        peer->write(ModemProtocol::answerLine("?AL", "3"));
        // The answer "3" sets the modem number in the title and enables the field.
        QTRY_VERIFY(widget->windowTitle().endsWith(" (Modem #3)"));
        QTRY_VERIFY(widget->findChild<QLineEdit*>("remoteAddressLineEdit")->isEnabled());
        readUntil(peer, "?CA");

        auto* field = widget->findChild<QLineEdit*>("remoteAddressLineEdit");
        field->setText("12");
        // setText does not emit editingFinished, so it is emitted by hand as on leaving the field.
        emit field->editingFinished();
        // The field stays disabled while the setting is pending.
        QVERIFY(!field->isEnabled());
        QVERIFY(readUntil(peer, "+++AT!AR12\n").contains("+++AT!AR12\n"));

        peer->write(ModemProtocol::answerLine("!AR", "ERROR"));
        // An ERROR answer turns the field red and enables it again.
        QTRY_VERIFY(field->styleSheet().contains("background-color: red"));
        QVERIFY(field->isEnabled());
        QElapsedTimer timer;
        timer.start();
        QVERIFY(readUntil(peer, "+++AT?AR\n", 3000).contains("+++AT?AR\n"));
        // The follow-up "?AR" question comes at least about a second later.
        QVERIFY(timer.elapsed() >= 900);

        peer->write(ModemProtocol::answerLine("?AR", "7"));
        // The modem's value "7" clears the red style and replaces the typed "12".
        QTRY_VERIFY(field->styleSheet().isEmpty());
        QCOMPARE(field->text(), QString("7"));
    }
};

QTEST_MAIN(ServicesTest)
#include "tst_services.moc"
