/*
 * Checks AbstractService on its own and inside ServiceWidget and SubServiceWidget, by the messages
 * it logs, the signals it emits, the bytes its modem writes and the text and state of the widgets'
 * children found by object name. PlainService is the smallest concrete service: it reaches the
 * protected status and error setters and lets a case choose whether tracking is supported.
 * WiredWidget builds a widget over a service whose modem writes into a RecordingConnection, so a
 * case can compare what a user action sent byte for byte. Cases drive the code either by emitting
 * the service's signals directly or by feeding modem answers into the link. ConnectionTestAccess
 * marks a link with a failure kind before it is closed.
 */
#include "AbstractService.h"
#include "MessageLog.h"
#include "MockConnection.h"
#include "Modem.h"
#include "ModemProtocol.h"
#include "RecordingConnection.h"
#include "SSHConnection.h"
#include "ServiceWidget.h"
#include "SubServiceWidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Lets a case give a connection a failure kind and text before closing it, so the widget's
// link-down wording can be checked for each kind.
class ConnectionTestAccess
{
public:
    static void setFailure(AbstractConnection& c, AbstractConnection::Failure kind, const QString& text)
    {
        c.setFailure(kind, text);
    }
};

namespace {

// supportsTracking returns the flag given at construction, which decides whether the widget builds
// its tracking buttons; createInstance always builds one with tracking on, whatever this one's
// flag.
class PlainService : public AbstractService
{
public:
    explicit PlainService(bool tracking = true)
        : tracking(tracking)
    {
        name = "Plain service";
    }
    AbstractService* createInstance() override { return new PlainService; }
    bool supportsTracking() const override { return tracking; }
    // say and fail reach setStatus and setError, which the widget shows in its status line.
    void say(const QString& text) { setStatus(text); }
    void fail(const QString& text) { setError(text); }

private:
    bool tracking;
};

// A service widget over a service whose driver writes into a recording link.
struct WiredWidget
{
    // Only the widget is held by value: the widget becomes the service's parent, and the service
    // deletes its modem together with the modem's link, so link and service are never deleted
    // here.
    RecordingConnection* link = new RecordingConnection;
    PlainService* service = new PlainService;
    ServiceWidget widget;

    WiredWidget()
    {
        service->setModem(new Modem(link));
        widget.setService(service);
    }
};

} // namespace

// The service base on its own and inside its wrapper widgets.
class ServiceWidgetTest : public QObject
{
    Q_OBJECT

private:
    // Text of the child QLabel with that object name.
    static QString label(QWidget& w, const char* name) { return w.findChild<QLabel*>(name)->text(); }

private slots:
    void serviceWithoutModemIsHarmless()
    {
        MessageLog log;
        PlainService s;
        QSignalSpy retrying(&s, &AbstractService::retrying);
        // Starting without a modem only logs a complaint; every call below must then fail or do
        // nothing instead of dereferencing a missing modem.
        s.start();
        QVERIFY(log.all().contains("Can't start service without connection!"));
        // -1 is the failed-write value, as QIODevice::write uses it.
        QCOMPARE(s.write("x"), qint64(-1));
        QVERIFY(!s.sendCommand("I"));
        QVERIFY(!s.sendBackEscSeq("?S"));
        QVERIFY(!s.sendInstantMessage("hi"));
        QVERIFY(!s.switchToDataMode());
        QVERIFY(!s.switchToCommandMode());
        QVERIFY(s.readAll().isEmpty());
        s.restartModem();
        s.closeAcousticConnection();
        s.setRemoteAddress(3);
        // No modem and no retry armed: nothing can ever open a link later.
        QVERIFY(!s.modem);
        QCOMPARE(retrying.count(), 0);
        QCOMPARE(log.count("Service: Opening modem"), 0);
    }

    // The service owns its modem: one that is replaced goes with its link,
    // and closing that link is no lost link of the service.
    void replacedModemIsDeletedWithoutARetry()
    {
        PlainService s;
        auto* oldLink = new RecordingConnection;
        QPointer<AbstractConnection> oldConnection(oldLink);
        QPointer<Modem> oldModem(new Modem(oldLink));
        // The service takes the modem and, through it, the link; the QPointers become null once
        // either object is deleted.
        s.setModem(oldModem);
        s.start();
        QVERIFY(s.isLinkUp());
        QSignalSpy retrying(&s, &AbstractService::retrying);
        QSignalSpy lost(&s, &AbstractService::disconnected);

        auto* newModem = new Modem(new RecordingConnection);
        // Replacing the modem deletes the old one with its link, and neither retrying nor
        // disconnected may fire, since the link was not lost.
        s.setModem(newModem);
        QVERIFY(oldModem.isNull());
        QVERIFY(oldConnection.isNull());
        QCOMPARE(retrying.count(), 0);
        QCOMPARE(lost.count(), 0);

        // The same modem again is kept, and its signals still arrive once.
        s.setModem(newModem);
        QCOMPARE(s.modem, newModem);
        QSignalSpy status(&s, &AbstractService::status);
        // The modem's signal is emitted by hand: had the second setModem connected its relays
        // again, the service would report this status twice.
        emit newModem->status("probing");
        QCOMPARE(status.count(), 1);
    }

    void parentServiceForgottenWhenDeleted()
    {
        PlainService sub;
        // Heap-allocated so it can be deleted while sub still points at it; sub must then report
        // no parent instead of a dangling pointer.
        auto* main = new PlainService;
        sub.setParentService(main);
        QCOMPARE(sub.parentService(), main);
        delete main;
        QVERIFY(!sub.parentService());
    }

    void serviceReportsStatusAndErrors()
    {
        MessageLog log;
        PlainService s;
        QSignalSpy errors(&s, SIGNAL(error(QString)));
        s.fail("broken");
        QCOMPARE(s.lastError, QString("broken"));
        QCOMPARE(errors.at(0).at(0).toString(), QString("broken"));
        // The log line is the exact text the message handler records for this error, spacing and
        // quotes included.
        QVERIFY(log.all().contains("Service error:  \"broken\""));
    }

    void wrapperShowsServiceAndLink()
    {
        auto* service = new PlainService;
        service->setModem(new Modem(new MockConnection("bench-modem")));
        ServiceWidget w;
        w.setService(service);
        QCOMPARE(w.windowTitle(), QString("Plain service"));
        QCOMPARE(label(w, "infoLabel"), QString("bench-modem"));
        QVERIFY(w.findChild<QPushButton*>("pushButton"));
        QVERIFY(w.findChild<QPushButton*>("showTrackingPushButton"));
        // The widget adopts the service as a child, which is why the service and its modem go with
        // the widget.
        QCOMPARE(service->parentWidget(), &w);

        QSignalSpy titles(&w, SIGNAL(windowTitleChanged()));
        emit service->localAddressAvailable(3);
        // The same address twice still changes the title twice, so titles counts 2 for two
        // reports, not 1.
        emit service->localAddressAvailable(3);
        QCOMPARE(w.windowTitle(), QString("Plain service (Modem #3)"));
        QCOMPARE(titles.count(), 2);
        QCOMPARE(label(w, "localAddressLabel"), QString("3"));

        emit service->acousticLinkStatusAvailable("ONLINE STABLE");
        QCOMPARE(label(w, "acousticLinkStatusLabel"), QString("ONLINE STABLE"));

        auto* field = w.findChild<QLineEdit*>("remoteAddressLineEdit");
        // The address field and the service are enabled with the link and disabled when it drops.
        emit service->connected();
        QVERIFY(field->isEnabled() && service->isEnabled());
        emit service->disconnected();
        QVERIFY(!field->isEnabled() && !service->isEnabled());
    }

    // However the user ends the edit, the modem is told the new address once;
    // an edit cut short by a lost link sends nothing.
    void remoteAddressEditSetsTheAddressOnce_data()
    {
        // Any non-zero key is typed after the digits; 0 stands for a lost link instead of a key.
        QTest::addColumn<int>("key"); // 0: the link goes down while the user types
        QTest::addColumn<QByteArray>("sent");
        // The expected bytes are the address command with 12, the digits typed below, written once
        // whichever key ends the edit.
        QTest::newRow("return") << int(Qt::Key_Return) << QByteArray("+++AT!AR12\n");
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << QByteArray("+++AT!AR12\n");
        QTest::newRow("tab away") << int(Qt::Key_Tab) << QByteArray("+++AT!AR12\n");
        QTest::newRow("link lost") << 0 << QByteArray();
    }
    void remoteAddressEditSetsTheAddressOnce()
    {
        QFETCH(int, key);
        QFETCH(QByteArray, sent);
        WiredWidget wired;
        RecordingConnection* link = wired.link;
        PlainService* service = wired.service;
        ServiceWidget& w = wired.widget;
        // The window must be shown and active for the field to take focus, so that Tab can end the
        // edit by moving focus away.
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* field = w.findChild<QLineEdit*>("remoteAddressLineEdit");
        link->feed(ModemProtocol::answerLine("?AL", "1")); // the modem answers: the link is up
        QTRY_VERIFY(field->isEnabled());
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        // Bytes written during setup are dropped so that only the edit's writes are compared.
        link->writes.clear();

        QTest::keyClicks(field, "12");
        if (key)
            QTest::keyClick(field, Qt::Key(key));
        else
            emit service->disconnected();
        QCOMPARE(link->allWritten(), sent);
        QVERIFY(!field->isEnabled());
        // A sent address stays pending at 12 until the modem confirms it; -1 means none is
        // pending, as after the cut-short edit.
        QCOMPARE(service->modem->pendingRemoteAddress, key ? 12 : -1);
    }

    // An address the modem cannot have is not sent: it stays in the field,
    // marked, and the status line says why; the edges of the range are sent.
    void remoteAddressOutOfRangeIsRefusedVisibly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("lowest") << "0" << QByteArray("+++AT!AR0\n");
        QTest::newRow("highest") << "15" << QByteArray("+++AT!AR15\n");
        QTest::newRow("above") << "16" << QByteArray();
        QTest::newRow("negative") << "-1" << QByteArray();
        QTest::newRow("not a number") << "x7" << QByteArray();
    }
    void remoteAddressOutOfRangeIsRefusedVisibly()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, sent);
        WiredWidget wired;
        RecordingConnection* link = wired.link;
        PlainService* service = wired.service;
        ServiceWidget& w = wired.widget;
        auto* field = w.findChild<QLineEdit*>("remoteAddressLineEdit");
        // The tooltip gives the allowed range before anything is typed.
        QVERIFY(field->toolTip().contains("0 to 15"));
        link->feed(ModemProtocol::answerLine("?AL", "1"));
        // A reported remote address, with the link up, enables the field.
        emit service->remoteAddressAvailable(2);
        QTRY_VERIFY(field->isEnabled());
        // The palette's colours, not a fixed white that a dark style cannot read.
        QVERIFY(field->styleSheet().isEmpty());
        link->writes.clear();

        // setText does not emit editingFinished, so the end of the edit is signalled by hand.
        field->setText(typed);
        emit field->editingFinished();
        QCOMPARE(link->allWritten(), sent);
        // Refused rows: 16 is one past 15, -1 is below 0 and x7 is not a number; each stays in the
        // field, enabled, with a red style and the range in the status line.
        if (sent.isEmpty()) {
            QVERIFY(field->isEnabled());
            QCOMPARE(field->text(), typed);
            QVERIFY(field->styleSheet().contains("red"));
            QVERIFY(label(w, "statusBarLabel").contains("from 0 to 15"));
            // The modem's word clears the mark.
            emit service->remoteAddressAvailable(2);
            QVERIFY(field->styleSheet().isEmpty());
        }
    }

    void noTrackingButtonsWhenUnsupported()
    {
        ServiceWidget w;
        // With tracking unsupported, neither tracking button is created.
        w.setService(new PlainService(false));
        QVERIFY(!w.findChild<QPushButton*>("pushButton"));
        QVERIFY(!w.findChild<QPushButton*>("showTrackingPushButton"));
    }

    void errorsAndStatusLine_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shown");
        QTest::newRow("text") << "Can't connect to x" << "Can't connect to x";
        // An empty error text is shown as "Unknown error" rather than as a blank line.
        QTest::newRow("empty") << "" << "Unknown error";
    }
    void errorsAndStatusLine()
    {
        QFETCH(QString, error);
        QFETCH(QString, shown);
        ServiceWidget w;
        auto* service = new PlainService;
        w.setService(service);
        service->fail(error);
        QCOMPARE(label(w, "statusBarLabel"), shown);

        // The sub-service window applies the same rule to its own status line.
        SubServiceWidget sub;
        auto* subService = new PlainService;
        sub.setService(subService);
        subService->fail(error);
        QCOMPARE(label(sub, "statusBarLabel"), shown);
    }

    // Bytes the modem never reported sent are gone with a lost link: the
    // user reads how many in the status line.
    void lostBytesShownInTheStatusLine()
    {
        WiredWidget wired;
        RecordingConnection* connection = wired.link;
        PlainService* service = wired.service;
        Modem* modem = service->modem;
        ServiceWidget& w = wired.widget;
        connection->feed(ModemProtocol::answerLine("?AL", "1"));
        connection->feed(ModemProtocol::answerLine("?S", "A B 100"));
        // The modem accepts all 5 bytes; no later report says they were sent, so all 5 count as
        // lost when the link closes.
        QCOMPARE(modem->write("hello"), qint64(5));
        QSignalSpy lost(service, &AbstractService::bytesLost);
        modem->close();
        // One lost-bytes report per closed link, carrying the count shown in the status line
        // below.
        QCOMPARE(lost.count(), 1);
        QCOMPARE(label(w, "statusBarLabel"), QString("Link lost: 5 byte(s) sent to the modem were never reported sent"));
    }

    // A link that goes down: the lamp, the modem status field and the status
    // line agree, the line says why in words and whether retrying goes on,
    // and the link's own chatter does not replace it. A failure only the user
    // can mend stops the retries until "Reconnect now".
    void linkDownSaysWhyInTheStatusLine_data()
    {
        using F = AbstractConnection::Failure;
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("held");
        // fromUtf8 because the dash is not ASCII.
        const QString retrying = QString::fromUtf8("Connection lost – retrying");
        const QString held = QString::fromUtf8("Connection lost: %1 – not retrying until you press Reconnect now");
        QTest::newRow("no reason known") << int(F::None) << "" << retrying << false;
        QTest::newRow("refused") << int(F::Refused) << "connection refused" << retrying + ": connection refused" << false;
        QTest::newRow("timed out") << int(F::TimedOut) << "timed out" << retrying + ": timed out" << false;
        QTest::newRow("host not found")
            << int(F::HostNotFound) << "host not found" << retrying + ": host not found" << false;
        QTest::newRow("device gone") << int(F::DeviceGone) << "device gone" << retrying + ": device gone" << false;
        QTest::newRow("other") << int(F::Other) << "broken pipe" << retrying + ": broken pipe" << false;
        // The last three kinds are failures only the user can mend, so retrying is held; every
        // other kind, and no kind at all, keeps retrying.
        QTest::newRow("authentication failed") << int(F::AuthenticationFailed) << "SSH authentication failed"
                                               << held.arg("SSH authentication failed") << true;
        QTest::newRow("host key changed")
            << int(F::HostKeyChanged) << "host key changed" << held.arg("host key changed") << true;
        QTest::newRow("invalid address")
            << int(F::InvalidAddress) << "invalid address" << held.arg("invalid address") << true;
    }
    void linkDownSaysWhyInTheStatusLine()
    {
        QFETCH(int, kind);
        QFETCH(QString, reason);
        QFETCH(QString, shown);
        QFETCH(bool, held);
        WiredWidget wired;
        RecordingConnection* link = wired.link;
        PlainService* service = wired.service;
        ServiceWidget& w = wired.widget;
        link->feed(ModemProtocol::answerLine("?AL", "1"));
        // The link is first shown online so that the switch to OFFLINE is a visible change.
        emit service->acousticLinkStatusAvailable("ONLINE STABLE");
        auto* reconnect = w.findChild<QPushButton*>("reconnectPushButton");
        QVERIFY(reconnect->isHidden());

        // The failure kind must be set before close, since the widget's wording is chosen when the
        // link goes down.
        ConnectionTestAccess::setFailure(*link, AbstractConnection::Failure(kind), reason);
        link->close();
        QCOMPARE(label(w, "statusBarLabel"), shown);
        QCOMPARE(label(w, "acousticLinkStatusLabel"), QString("OFFLINE"));
        QVERIFY(!w.findChild<QLineEdit*>("remoteAddressLineEdit")->isEnabled());
        QVERIFY(!reconnect->isHidden());
        QCOMPARE(service->retryHeld(), held);
        // Exactly one of the two holds: a held retry is never also scheduled.
        QCOMPARE(service->retryScheduled(), !held);
        // Later status text from the service must not overwrite the link-down explanation.
        service->say("Connecting to recording");
        QCOMPARE(label(w, "statusBarLabel"), shown);

        // A held retry starts only on Reconnect now; otherwise the scheduled retry must reopen the
        // link within the 2 s wait.
        if (held)
            reconnect->click();
        QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), 2000);
        link->feed(ModemProtocol::answerLine("?AL", "1"));
        // The modem's first answer after reconnecting clears the line, ends any hold and hides the
        // button again.
        QCOMPARE(label(w, "statusBarLabel"), QString());
        QVERIFY(!service->retryHeld());
        QVERIFY(reconnect->isHidden());
    }

    // The line is cleared five seconds (here a shorter interval) after the
    // last message, not the first.
    void statusLineClearsAnIntervalAfterTheLastMessage()
    {
        ServiceWidget w;
        // The default interval is 5000 ms; the case shortens it to keep the wait brief.
        QCOMPARE(w.statusLineInterval(), 5000);
        constexpr int IntervalMs = 400;
        w.setStatusLineInterval(IntervalMs);
        auto* service = new PlainService;
        w.setService(service);
        service->say("first");
        QTRY_COMPARE(label(w, "statusBarLabel"), QString("first"));
        // "second" comes half an interval after "first": a timer kept from the first message would
        // clear the line about 200 ms after "second" instead of 400.
        QTest::qWait(IntervalMs / 2);
        service->say("second");
        QElapsedTimer sinceSecond;
        sinceSecond.start();
        QTRY_COMPARE_WITH_TIMEOUT(label(w, "statusBarLabel"), QString(), 4 * IntervalMs);
        // Measured from "second", the line may clear no earlier than the interval minus 20 ms of
        // timer slack, here 380 ms.
        QVERIFY2(sinceSecond.elapsed() >= IntervalMs - 20, qPrintable(QString::number(sinceSecond.elapsed())));
    }


    void subServiceShowsItsParentsLink()
    {
        PlainService parent;
        parent.setModem(new Modem(new MockConnection("parent-link")));
        auto* sub = new PlainService;
        // Registering the tracking service also makes the parent its parentService.
        parent.setUSBLTrackingService(sub);
        QVERIFY(parent.hasUSBLTrackingService());
        QCOMPARE(sub->parentService(), &parent);
        SubServiceWidget w;
        w.setService(sub);
        // The sub-window shows the parent's link address, since the sub-service has no modem of
        // its own.
        QCOMPARE(label(w, "addressLabel"), QString("parent-link"));
        QCOMPARE(w.windowTitle(), QString("Plain service"));
    }

    // An SSH link's password shows nowhere: not in the service window, not in
    // its sub-window, not in the log of the failed login.
    void sshPasswordIsMasked()
    {
        MessageLog log;
        ServiceWidget w;
        auto* service = new PlainService;
        // The address carries a user and a password; the login to port 1 fails, which produces the
        // logged login attempt checked below.
        service->setModem(new Modem(new SSHConnection("oxa:secret@127.0.0.1:1")));
        w.setService(service);
        // The password is replaced by three asterisks while user, host and port stay.
        QCOMPARE(label(w, "infoLabel"), QString("oxa:***@127.0.0.1:1"));
        auto* sub = new PlainService;
        service->setUSBLTrackingService(sub);
        SubServiceWidget subWidget;
        subWidget.setService(sub);
        QCOMPARE(label(subWidget, "addressLabel"), QString("oxa:***@127.0.0.1:1"));
        // containsPart looks for the text anywhere in any logged line.
        QVERIFY(!log.containsPart("secret"));
    }
};

// QTEST_MAIN creates the application object the widgets need.
QTEST_MAIN(ServiceWidgetTest)
#include "tst_servicewidget.moc"
