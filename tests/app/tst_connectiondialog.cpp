/*
 * Tests ConnectionDialog against a cleared INI settings store in a temporary folder. It covers the
 * dialog's defaults, the history it writes under history/ and reads back, and the address and
 * interface name each page builds. It also covers the messages that refuse a bad address, the
 * keyboard focus order and mnemonics, and a click made through an open completer popup. Modal
 * loops are driven by zero-delay single-shot timers that act once exec() runs, and message boxes
 * are answered through ModalAnswerer. initTestCase() creates the empty recording that the replay
 * rows use.
 */
#include "ConnectionDialog.h"
#include "ModalAnswerer.h"
#include "ServiceButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

// The connection dialog against a settings store of its own per test.
class ConnectionDialogTest : public QObject
{
    Q_OBJECT

private:
    // Holds each test's INI file and the recording; it is removed when the test object goes.
    QTemporaryDir dir;
    QScopedPointer<QSettings> settings;
    // Two service names, so the dialog shows two service buttons.
    const QStringList services = { "Modem configurator", "Other service" };

    template <typename T>
    static T* child(ConnectionDialog& d, const char* name) { return d.findChild<T*>(name); }
    static QString combo(ConnectionDialog& d, const char* name) { return child<QComboBox>(d, name)->currentText(); }
    // Reads a key under history/; for example, history("tcp/names") reads "history/tcp/names".
    QVariant history(const QString& key) { return settings->value("history/" + key); }

    // Presses a service button once the dialog runs; returns exec()'s result.
    bool pick(ConnectionDialog& d, const QString& service)
    {
        // Queued with zero delay, the click runs inside exec()'s event loop. The mnemonic "&" is
        // removed from each button's text before it is compared.
        QTimer::singleShot(0, [&d, service] {
            for (ServiceButton* b : d.findChildren<ServiceButton*>())
                if (b->text().remove('&') == service)
                    b->click();
        });
        // True when the dialog was accepted, which a service click does when the fields are valid.
        return d.exec();
    }

    // Makes one whole TCP connection: the first tab, the host and port, then the Modem
    // configurator button.
    void connectTcp(const QString& host, const QString& port)
    {
        ConnectionDialog d(services, settings.data(), nullptr);
        child<QTabWidget>(d, "tabWidget")->setCurrentIndex(0);
        child<QLineEdit>(d, "ipAddressText")->setText(host);
        child<QLineEdit>(d, "ipPortText")->setText(port);
        QVERIFY(pick(d, "Modem configurator"));
        QCOMPARE(d.address(), host + ":" + port);
    }

    // The dialog only looks whether a recording is there; its content is the link's business.
    QString recording() const { return dir.filePath("session.pcapng"); }

private slots:
    void initTestCase()
    {
        // Opening the file for writing creates it, empty.
        QFile file(recording());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    void init()
    {
        // The file is named after the test function, such as firstStartDefaults.ini, so no test
        // sees another test's history. The rows of one data-driven function share the file, which
        // is why it is cleared.
        settings.reset(new QSettings(dir.filePath(QString("%1.ini").arg(QTest::currentTestFunction())),
                                     QSettings::IniFormat));
        settings->clear();
    }

    // With an empty store, the dialog opens on the first tab with its built-in address, port and
    // serial frame, and no service button is the default.
    void firstStartDefaults()
    {
        ConnectionDialog d(services, settings.data(), nullptr);
        QCOMPARE(d.windowTitle(), QString("New connection configuration"));
        QCOMPARE(child<QTabWidget>(d, "tabWidget")->currentIndex(), 0);
        QCOMPARE(child<QLineEdit>(d, "ipAddressText")->text(), QString("192.168.0.179"));
        QCOMPARE(child<QLineEdit>(d, "ipPortText")->text(), QString("9200"));
        QCOMPARE(combo(d, "baudRateComboBox"), QString("9600"));
        QCOMPARE(combo(d, "flowControlComboBox"), QString("Off"));
        QCOMPARE(combo(d, "dataBitsComboBox"), QString("8"));
        QCOMPARE(combo(d, "parityComboBox"), QString("None"));
        QCOMPARE(combo(d, "stopBitsComboBox"), QString("1"));
        const QList<ServiceButton*> buttons = d.findChildren<ServiceButton*>();
        QCOMPARE(buttons.size(), 2);
        for (ServiceButton* b : buttons)
            QVERIFY(!b->isDefault());
        QCOMPARE(d.interfaceName(), QString("tcp"));
    }

    // Connecting twice to the same address adds it only once. Connecting again to an older address
    // moves it to the end, so the names go from first,second to second,first. The last entry fills
    // the fields the next time.
    void tcpHistoryKeepsMostRecentLast()
    {
        connectTcp("10.0.0.1", "9200");
        connectTcp("10.0.0.1", "9200");
        connectTcp("10.0.0.2", "9201");
        QCOMPARE(history("tcp/names").toStringList(), QStringList({ "10.0.0.1", "10.0.0.2" }));
        QCOMPARE(history("tcp/ports").toStringList(), QStringList({ "9200", "9201" }));
        {
            ConnectionDialog d(services, settings.data(), nullptr);
            QCOMPARE(child<QLineEdit>(d, "ipAddressText")->text(), QString("10.0.0.2"));
            QCOMPARE(child<QLineEdit>(d, "ipPortText")->text(), QString("9201"));
        }
        connectTcp("10.0.0.1", "9200");
        QCOMPARE(history("tcp/names").toStringList(), QStringList({ "10.0.0.2", "10.0.0.1" }));
        // last_service and last_tab record the button and tab of the last connection, and the next
        // dialog makes that service's button the default.
        QCOMPARE(history("last_service").toString(), QString("Modem configurator"));
        QCOMPARE(history("last_tab").toInt(), 0);

        ConnectionDialog d(services, settings.data(), nullptr);
        for (ServiceButton* b : d.findChildren<ServiceButton*>())
            QCOMPARE(b->isDefault(), b->text().remove('&') == "Modem configurator");
    }

    // A stored frame is "data bits,parity letter,stop bits". A frame without three fields falls
    // back to the defaults entirely, while an unknown parity letter falls back in its parity only:
    // "6,m,2" gives 6, None, 2.
    void serialFrameFromHistory_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("shown"); // data bits, parity, stop bits
        QTest::newRow("full") << "7,e,2" << QStringList({ "7", "Even", "2" });
        QTest::newRow("two fields") << "7,e" << QStringList({ "8", "None", "1" });
        QTest::newRow("unknown parity letter") << "6,m,2" << QStringList({ "6", "None", "2" });
        QTest::newRow("odd") << "5,o,1" << QStringList({ "5", "Odd", "1" });
    }
    void serialFrameFromHistory()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, shown);
        settings->setValue("history/serial/params", stored);
        ConnectionDialog d(services, settings.data(), nullptr);
        QCOMPARE(QStringList({ combo(d, "dataBitsComboBox"), combo(d, "parityComboBox"), combo(d, "stopBitsComboBox") }),
                 shown);
    }

    // A dialog that does not end on a serial connection leaves every
    // remembered serial setting as it was, the frame included.
    void cancelAndTcpKeepSerialHistory_data()
    {
        QTest::addColumn<bool>("viaTcp");
        QTest::newRow("cancel") << false;
        QTest::newRow("tcp") << true;
    }
    // A TCP connection keeps last_service as it was set beforehand, but a cancel leaves it empty.
    void cancelAndTcpKeepSerialHistory()
    {
        QFETCH(bool, viaTcp);
        settings->setValue("history/serial/params", "7,e,2");
        settings->setValue("history/serial/baudrate", "19200");
        settings->setValue("history/serial/name", "/dev/ttyX9");
        settings->setValue("history/last_service", "Modem configurator");
        if (viaTcp) {
            connectTcp("10.0.0.3", "1");
        } else {
            ConnectionDialog d(services, settings.data(), nullptr);
            QTimer::singleShot(0, &d, [&d] { d.findChild<QPushButton*>("cancelButton")->click(); });
            QVERIFY(!d.exec());
        }
        QCOMPARE(history("serial/params").toString(), QString("7,e,2"));
        QCOMPARE(history("serial/baudrate").toString(), QString("19200"));
        QCOMPARE(history("serial/name").toString(), QString("/dev/ttyX9"));
        QCOMPARE(history("last_service").toString(), viaTcp ? QString("Modem configurator") : QString());
    }

    // Asking for the address is a question only: a dialog cancelled after it
    // remembers nothing of the fields it was asked about.
    void askingTheAddressRemembersNothing()
    {
        {
            // address() is asked twice and gives the same answer both times before the cancel.
            ConnectionDialog d(services, settings.data(), nullptr);
            child<QLineEdit>(d, "ipAddressText")->setText("10.0.0.9");
            child<QLineEdit>(d, "ipPortText")->setText("9209");
            QCOMPARE(d.address(), QString("10.0.0.9:9209"));
            QCOMPARE(d.address(), QString("10.0.0.9:9209"));
            QTimer::singleShot(0, &d, [&d] { d.findChild<QPushButton*>("cancelButton")->click(); });
            QVERIFY(!d.exec());
        }
        QVERIFY(!settings->contains("history/tcp/names"));
        QVERIFY(!settings->contains("history/tcp/ports"));
    }

    void serialAddressAndInterface_data()
    {
        QTest::addColumn<bool>("rs485");
        QTest::addColumn<QString>("interface");
        QTest::newRow("RS232") << false << "serial";
        QTest::newRow("RS485") << true << "serial_485";
    }
    // The port name matches no real device. The stored port is therefore not offered when the
    // system does not list it, and the combo shows its first item until the name is typed in.
    void serialAddressAndInterface()
    {
        QFETCH(bool, rs485);
        QFETCH(QString, interface);
        settings->setValue("history/serial/name", "/dev/ttyNoSuchPort7");
        ConnectionDialog d(services, settings.data(), nullptr);
        child<QTabWidget>(d, "tabWidget")->setCurrentIndex(1);
        auto* port = child<QComboBox>(d, "serialAddressComboBox");
        if (port->findText("/dev/ttyNoSuchPort7") < 0)
            QCOMPARE(port->currentText(), port->itemText(0));
        port->setEditText("/dev/ttyNoSuchPort7");
        child<QRadioButton>(d, rs485 ? "rs485RadioButton" : "rs232RadioButton")->setChecked(true);
        child<QComboBox>(d, "baudRateComboBox")->setCurrentText("57600");
        child<QComboBox>(d, "parityComboBox")->setCurrentText("Space");
        child<QComboBox>(d, "stopBitsComboBox")->setCurrentText("2");
        QVERIFY(pick(d, "Other service"));
        QCOMPARE(d.selectedService(), QString("Other service"));
        QCOMPARE(d.interfaceName(), interface);
        // The address is the port name, then "b" with the baud rate, then the frame with the
        // parity's lower-case letter: Space gives "s", and the data bits keep their default of 8.
        QCOMPARE(d.address(), QString("/dev/ttyNoSuchPort7:b57600:8,s,2"));
    }

    // The TCP listen and SSH pages: their interface name and address, their
    // history shown the next time, and an SSH password never kept.
    void otherPages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("fields"); // object name, text, ...
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("history"); // key, last entry, ...
        QTest::newRow("listen") << "tcpListenTab"
                                << QStringList({ "listenAddressText", "127.0.0.1", "listenPortText", "9300" }) << "tcpl"
                                << "127.0.0.1:9300"
                                << QStringList({ "tcpl/addresses", "127.0.0.1", "tcpl/ports", "9300" });
        QTest::newRow("listen on any address") << "tcpListenTab"
                                               << QStringList({ "listenAddressText", "", "listenPortText", "9301" })
                                               << "tcpl" << "0.0.0.0:9301" << QStringList({ "tcpl/ports", "9301" });
        // The SSH address carries the password as "user:password@host:port", while the history
        // keeps user, host and port under separate keys.
        QTest::newRow("ssh") << "sshTab"
                             << QStringList({ "sshUserText", "diver", "sshHostText", "10.1.1.1", "sshPortText", "2222",
                                              "sshPasswordText", "s3cret" })
                             << "ssh" << "diver:s3cret@10.1.1.1:2222"
                             << QStringList({ "ssh/users", "diver", "ssh/hosts", "10.1.1.1", "ssh/ports", "2222" });
        // Replay uses the file path itself as the address.
        QTest::newRow("replay") << "replayTab" << QStringList({ "replayFileText", recording() }) << "replay"
                                << recording() << QStringList({ "replay/files", recording() });
    }
    void otherPages()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, fields);
        QFETCH(QString, interface);
        QFETCH(QString, address);
        QFETCH(QStringList, history);
        {
            ConnectionDialog d(services, settings.data(), nullptr);
            auto* tabs = child<QTabWidget>(d, "tabWidget");
            tabs->setCurrentWidget(d.findChild<QWidget*>(page));
            for (int i = 0; i < fields.size(); i += 2)
                d.findChild<QLineEdit*>(fields.at(i))->setText(fields.at(i + 1));
            QVERIFY(pick(d, "Other service"));
            QCOMPARE(d.interfaceName(), interface);
            QCOMPARE(d.address(), address);
        }
        // Each listed key holds exactly one entry, the value just used, because the store started
        // empty.
        for (int i = 0; i < history.size(); i += 2)
            QCOMPARE(this->history(history.at(i)).toStringList(), QStringList({ history.at(i + 1) }));
        // The password must appear nowhere in the INI file, under any key.
        QFile file(settings->fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("s3cret"));

        ConnectionDialog d(services, settings.data(), nullptr);
        // The next dialog reopens on the same page with the fields filled in again, except the
        // password, which comes back empty and stays masked.
        QCOMPARE(child<QTabWidget>(d, "tabWidget")->currentWidget(), d.findChild<QWidget*>(page));
        for (int i = 0; i < fields.size(); i += 2) {
            const bool password = fields.at(i) == "sshPasswordText";
            QCOMPARE(d.findChild<QLineEdit*>(fields.at(i))->text(), password ? QString() : fields.at(i + 1));
        }
        QCOMPARE(child<QLineEdit>(d, "sshPasswordText")->echoMode(), QLineEdit::Password);
    }

    // An address that cannot be opened is refused with a message while the
    // dialog stays open, and nothing of it goes into the history.
    void badAddressRefused_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("fields"); // object name, text, ...
        QTest::addColumn<QString>("message");
        // A port must be a number from 1 to 65535. Zero, too large a number, letters and an empty
        // field all get the same message with the text quoted.
        const QString port0 = "The port \"0\" is not a number from 1 to 65535.";
        const QString port99999 = "The port \"99999\" is not a number from 1 to 65535.";
        const QString noHost = "Enter the host name or address of the modem.";
        QTest::newRow("tcp port 0") << "tab" << QStringList({ "ipAddressText", "10.0.0.1", "ipPortText", "0" }) << port0;
        QTest::newRow("tcp port 99999") << "tab" << QStringList({ "ipAddressText", "10.0.0.1", "ipPortText", "99999" })
                                        << port99999;
        QTest::newRow("tcp port letters") << "tab" << QStringList({ "ipAddressText", "10.0.0.1", "ipPortText", "x1" })
                                          << "The port \"x1\" is not a number from 1 to 65535.";
        QTest::newRow("tcp port empty") << "tab" << QStringList({ "ipAddressText", "10.0.0.1", "ipPortText", "" })
                                        << "The port \"\" is not a number from 1 to 65535.";
        QTest::newRow("tcp empty host") << "tab" << QStringList({ "ipAddressText", "", "ipPortText", "9200" }) << noHost;
        QTest::newRow("tcp no such IPv4") << "tab" << QStringList({ "ipAddressText", "999.1.1.1", "ipPortText", "9200" })
                                          << "\"999.1.1.1\" is not a host name or IPv4 address.";
        QTest::newRow("tcp colon in host") << "tab" << QStringList({ "ipAddressText", "a:b", "ipPortText", "9200" })
                                           << "\"a:b\" is not a host name or IPv4 address.";
        QTest::newRow("listen port 0") << "tcpListenTab" << QStringList({ "listenAddressText", "", "listenPortText", "0" })
                                       << port0;
        QTest::newRow("listen port 99999") << "tcpListenTab"
                                           << QStringList({ "listenAddressText", "", "listenPortText", "99999" })
                                           << port99999;
        // A listen address must be one of this machine's IPv4 addresses, so a host name is
        // refused.
        QTest::newRow("listen on a name") << "tcpListenTab"
                                          << QStringList({ "listenAddressText", "modem", "listenPortText", "9200" })
                                          << "\"modem\" is not an IPv4 address of this workstation; leave it empty "
                                             "to listen on all of them.";
        const auto ssh = [](const QString& user, const QString& host, const QString& port) {
            return QStringList({ "sshUserText", user, "sshHostText", host, "sshPortText", port });
        };
        QTest::newRow("ssh port 0") << "sshTab" << ssh("diver", "10.1.1.1", "0") << port0;
        QTest::newRow("ssh port 99999") << "sshTab" << ssh("diver", "10.1.1.1", "99999") << port99999;
        QTest::newRow("ssh empty host") << "sshTab" << ssh("diver", "", "22") << noHost;
        QTest::newRow("ssh empty user") << "sshTab" << ssh("", "10.1.1.1", "22") << "Enter the user name to log in with.";
        // A colon in the user name would add a field to the address, because SshAddress splits on
        // both "@" and ":".
        QTest::newRow("ssh colon in user") << "sshTab" << ssh("a:b", "10.1.1.1", "22")
                                           << "A user name cannot contain \":\".";
        const auto replay = [](const QString& path) { return QStringList({ "replayFileText", path }); };
        QTest::newRow("replay nothing chosen") << "replayTab" << replay("") << "Choose the recording to replay.";
        // A path in the temporary folder that is never created.
        const QString missing = dir.filePath("gone.pcapng");
        QTest::newRow("replay missing file") << "replayTab" << replay(missing)
                                             << QString("The recording \"%1\" does not exist.").arg(missing);
        QTest::newRow("replay a folder") << "replayTab" << replay(dir.path())
                                         << QString("\"%1\" is a folder, not a recording.").arg(dir.path());
    }
    void badAddressRefused()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        {
            ConnectionDialog d(services, settings.data(), nullptr);
            child<QTabWidget>(d, "tabWidget")->setCurrentWidget(d.findChild<QWidget*>(page));
            for (int i = 0; i < fields.size(); i += 2)
                d.findChild<QLineEdit*>(fields.at(i))->setText(fields.at(i + 1));
            QStringList said;
            // Each message box is recorded and dismissed with OK. The still-open dialog is then
            // rejected on the next event-loop turn, so pick() returns false.
            ModalAnswerer answerer([&](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box)
                    return;
                said << box->text();
                box->button(QMessageBox::Ok)->click();
                // The dialog is still open: the user gives up.
                QTimer::singleShot(0, &d, &QDialog::reject);
            });
            QVERIFY(!pick(d, "Other service"));
            // Exactly one message was shown, and no service was chosen.
            QCOMPARE(said, QStringList({ message }));
            QCOMPARE(d.selectedService(), QString());
        }
        // No history list of any page was written; QVERIFY2 names the key that fails.
        for (const QString& key : settings->allKeys())
            QVERIFY2(!key.contains("names") && !key.contains("ports") && !key.contains("hosts")
                         && !key.contains("files"),
                     qPrintable(key));
    }

    // Refusing a second modem on a listening link goes into its address and
    // is shown again the next time.
    void refuseSecondPeerRemembered()
    {
        {
            ConnectionDialog d(services, settings.data(), nullptr);
            child<QTabWidget>(d, "tabWidget")->setCurrentWidget(d.findChild<QWidget*>("tcpListenTab"));
            child<QLineEdit>(d, "listenPortText")->setText("9302");
            // The check box starts unchecked with an empty store. Once checked, it adds ":single"
            // to the listen address, and the next dialog starts with it checked.
            QVERIFY(!child<QCheckBox>(d, "refuseSecondPeerCheckBox")->isChecked());
            child<QCheckBox>(d, "refuseSecondPeerCheckBox")->setChecked(true);
            QVERIFY(pick(d, "Other service"));
            QCOMPARE(d.address(), QString("0.0.0.0:9302:single"));
        }
        ConnectionDialog d(services, settings.data(), nullptr);
        QVERIFY(child<QCheckBox>(d, "refuseSecondPeerCheckBox")->isChecked());
    }

    // Keyboard only: Tab reaches the services before Cancel, and each button
    // has an Alt key of its own.
    void keyboardReachesTheServices()
    {
        ConnectionDialog d(services, settings.data(), nullptr);
        QList<QPushButton*> order;
        QWidget* w = d.findChildren<ServiceButton*>().first();
        // Walks the focus chain from the first service button and collects the first three push
        // buttons, stopping after 100 widgets if it does not find them.
        for (int step = 0; step < 100 && order.size() < 3; ++step, w = w->nextInFocusChain())
            if (auto* button = qobject_cast<QPushButton*>(w))
                order << button;
        QCOMPARE(order.size(), 3);
        QVERIFY(qobject_cast<ServiceButton*>(order.at(0)) && qobject_cast<ServiceButton*>(order.at(1)));
        QCOMPARE(order.at(2), child<QPushButton>(d, "cancelButton"));

        QSet<QKeySequence> keys;
        for (QPushButton* button : order) {
            // QKeySequence::mnemonic reads the Alt key from the "&" in the text; an empty key
            // means the button has none.
            const QKeySequence key = QKeySequence::mnemonic(button->text());
            QVERIFY2(!key.isEmpty(), qPrintable(button->text()));
            keys << key;
        }
        // The set of keys is as large as the list of buttons only when no two buttons share a key.
        QCOMPARE(keys.size(), order.size());
    }

    // The port's completions are open when the user clicks a service: the
    // click closes them and still chooses the service.
    void clickThroughOpenCompletions()
    {
        // Two stored ports, so the prefix "92" completes to both and the popup opens.
        settings->setValue("history/tcp/ports", QStringList({ "9200", "9201" }));
        ConnectionDialog d(services, settings.data(), nullptr);
        d.show();
        // The popup and a real mouse click need a window that is shown and active.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        auto* port = child<QLineEdit>(d, "ipPortText");
        port->setFocus();
        port->completer()->setCompletionPrefix("92");
        port->completer()->complete();
        QTRY_VERIFY(port->completer()->popup()->isVisible());

        ServiceButton* button = d.findChildren<ServiceButton*>().first();
        QSignalSpy chosen(button, SIGNAL(clicked(QString)));
        // A mouse click at the button's centre, mapped into dialog coordinates, goes through the
        // window rather than through click().
        QTest::mouseClick(d.windowHandle(), Qt::LeftButton, Qt::NoModifier, button->mapTo(&d, button->rect().center()));
        // QTRY_COMPARE processes events while it waits, and exactly one clicked(QString) must
        // arrive.
        QTRY_COMPARE(chosen.count(), 1);
        QVERIFY(!port->completer()->popup()->isVisible());
    }

    void serviceButtonNamesItsService()
    {
        // A ServiceButton on its own, outside any dialog: clicked(QString) carries the service
        // name it was made with.
        ServiceButton b("Modem configurator");
        QSignalSpy spy(&b, SIGNAL(clicked(QString)));
        b.click();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QString("Modem configurator"));
    }
};

// Provides the test program's main(), which creates the QApplication the widgets need.
QTEST_MAIN(ConnectionDialogTest)
#include "tst_connectiondialog.moc"
