#include "AbstractConnection.h"
#include "AbstractService.h"
#include "MainWindow.h"
#include "MessageLog.h"
#include "ModalAnswerer.h"
#include "Modem.h"
#include "ServiceWidget.h"
#include "SimulatorProcess.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

// Profiles and the last layout of the main window, with the test plug-ins,
// against the real simulator and a settings store of the test's own.
class ServicesProfilesTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    SimulatorProcess simulator { { "--nodes", "2" } };

    static QSettings store() { return QSettings(QSettings::IniFormat, QSettings::UserScope, "Halvane", "T4R OXA"); }
    static QMdiArea* mdi(MainWindow& w) { return w.findChild<QMdiArea*>("mdiArea"); }
    static ServiceWidget* widgetOf(QMdiSubWindow* window) { return qobject_cast<ServiceWidget*>(window->widget()); }
    static AbstractConnection* linkOf(QMdiSubWindow* window)
    {
        return widgetOf(window)->service()->modem->connection();
    }
    static bool inDataMode(QMdiSubWindow* window)
    {
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->text() == "data mode")
                return true;
        return false;
    }

    QMdiSubWindow* open(MainWindow& w, int node)
    {
        return w.createService(w.findService("Fake service"), "tcp", simulator.tcpAddress(node));
    }

    // Two services on the simulator's nodes at known places, the second with
    // its USBL tracking window open.
    struct Layout
    {
        QMdiSubWindow* first;
        QMdiSubWindow* second;
        QMdiSubWindow* usbl;
    };
    Layout arrange(MainWindow& w)
    {
        Layout l;
        l.first = open(w, 1);
        l.second = open(w, 2);
        l.first->move(10, 20);
        l.first->resize(300, 200);
        l.second->move(320, 20);
        l.second->resize(310, 210);
        widgetOf(l.second)->findChild<QPushButton*>("pushButton")->click();
        l.usbl = widgetOf(l.second)->usblTrackingSubWindow();
        l.usbl->move(40, 250);
        l.usbl->resize(280, 180);
        return l;
    }

    static void showBig(MainWindow& w)
    {
        w.resize(1000, 800);
        w.show();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        // The SSH transport looks for its known hosts below HOME.
        qputenv("HOME", QFile::encodeName(dir.path()));
        QVERIFY2(simulator.start(), "modemsim does not start");
    }

    void init()
    {
        QSettings s = store();
        s.clear();
        s.setValue("config_version", "1.1");
    }

    // Two services where only the second shows its USBL window: two entries,
    // the sub-service none of its own, and the first entry loses the tracking
    // keys an older save had left at its index while keeping its other keys.
    void savedEntries()
    {
        {
            QSettings s = store();
            s.setValue("p/services/1/USBLTracking", true);
            s.setValue("p/services/1/USBLTracking_pos", QPoint(1, 1));
            s.setValue("p/services/1/USBLTracking_size", QSize(9, 9));
            s.setValue("p/services/1/note", "kept");
            s.setValue("p/services/size", 1);
        }
        MessageLog log;
        MainWindow w;
        showBig(w);
        const Layout l = arrange(w);
        w.saveProfile("p");
        QCOMPARE(log.count("Service is unsavable"), 1);

        QSettings s = store();
        s.beginGroup("p/services");
        QCOMPARE(s.value("size").toInt(), 2);
        const QList<QMdiSubWindow*> windows = { l.first, l.second };
        for (int i = 0; i < 2; ++i) {
            s.beginGroup(QString::number(i + 1));
            QCOMPARE(s.value("name").toString(), QString("Fake service"));
            QCOMPARE(s.value("interface").toString(), QString("tcp"));
            QCOMPARE(s.value("address").toString(), simulator.tcpAddress(i + 1));
            QCOMPARE(s.value("pos").toPoint(), windows.at(i)->pos());
            QCOMPARE(s.value("size").toSize(), windows.at(i)->size());
            QVERIFY(!s.contains("tracking") && !s.contains("tracking_pos") && !s.contains("tracking_size"));
            s.endGroup();
        }
        QCOMPARE(s.value("1/note").toString(), QString("kept"));
        QVERIFY(!s.contains("1/USBLTracking") && !s.contains("1/USBLTracking_pos") && !s.contains("1/USBLTracking_size"));
        QCOMPARE(s.value("2/USBLTracking").toBool(), true);
        QCOMPARE(s.value("2/USBLTracking_pos").toPoint(), QPoint(40, 250));
        QCOMPARE(s.value("2/USBLTracking_size").toSize(), QSize(280, 180));
    }

    // A window that grew past the MDI area, as a restore after maximising can
    // leave it, is saved at a place and size that fit the area.
    void windowsLargerThanTheAreaAreSavedInsideIt()
    {
        MainWindow w;
        showBig(w);
        const Layout l = arrange(w);
        const QRect area = l.usbl->parentWidget()->rect();
        l.usbl->setGeometry(area.width() - 100, 50, area.width() + 300, area.height() + 200);
        w.saveProfile("p");

        QSettings s = store();
        const QRect saved(s.value("p/services/2/USBLTracking_pos").toPoint(),
                          s.value("p/services/2/USBLTracking_size").toSize());
        QVERIFY2(area.contains(saved), qPrintable(QString("%1,%2 %3x%4 in %5x%6")
                                                       .arg(saved.x()).arg(saved.y())
                                                       .arg(saved.width()).arg(saved.height())
                                                       .arg(area.width()).arg(area.height())));
        QCOMPARE(s.value("p/services/1/size").toSize(), l.first->size());
    }

    // Loading closes every window first, then opens the services again where
    // they stood, the USBL window with them, and they reach data mode.
    void loadingRestoresTheLayout()
    {
        MainWindow w;
        showBig(w);
        const Layout saved = arrange(w);
        w.saveProfile("p");
        QPointer<QMdiSubWindow> oldFirst = saved.first;
        QPointer<QMdiSubWindow> oldUsbl = saved.usbl;
        QPointer<QMdiSubWindow> extra = w.createService(w.findService("Fake service"), "mock", "extra");
        QVERIFY(extra);
        saved.first->move(500, 400);

        w.loadProfile("p");
        QVERIFY(!oldFirst && !oldUsbl && !extra);
        const QList<QMdiSubWindow*> windows = mdi(w)->subWindowList(QMdiArea::CreationOrder);
        QCOMPARE(windows.size(), 3);
        QMdiSubWindow* first = windows.at(0);
        QMdiSubWindow* second = windows.at(1);
        QCOMPARE(linkOf(first)->address(), simulator.tcpAddress(1));
        QCOMPARE(linkOf(second)->address(), simulator.tcpAddress(2));
        QCOMPARE(first->pos(), QPoint(10, 20));
        QCOMPARE(first->size(), QSize(300, 200));
        QCOMPARE(second->pos(), QPoint(320, 20));
        QCOMPARE(second->size(), QSize(310, 210));
        QVERIFY(!widgetOf(first)->usblTrackingSubWindow());
        QMdiSubWindow* usbl = widgetOf(second)->usblTrackingSubWindow();
        QCOMPARE(usbl, windows.at(2));
        QCOMPARE(usbl->pos(), QPoint(40, 250));
        QCOMPARE(usbl->size(), QSize(280, 180));
        QVERIFY(widgetOf(second)->service()->hasUSBLTrackingService());
        QTRY_VERIFY_WITH_TIMEOUT(inDataMode(first) && inDataMode(second), 10000);
    }

    // An entry that cannot be opened shows the error box and loading goes
    // on; one whose plug-in is missing is passed over without a word.
    void entriesThatCannotOpen()
    {
        {
            QSettings s = store();
            const QList<QStringList> entries = {
                { "Fake service", "bogus", "x" },
                { "No such service", "tcp", simulator.tcpAddress(2) },
                { "Fake service", "tcp", simulator.tcpAddress(1) },
                { "Fake service", "tcp", simulator.tcpAddress(1) },
            };
            s.beginGroup("p");
            s.beginWriteArray("services");
            for (int i = 0; i < entries.size(); ++i) {
                s.setArrayIndex(i);
                s.setValue("name", entries.at(i).at(0));
                s.setValue("interface", entries.at(i).at(1));
                s.setValue("address", entries.at(i).at(2));
            }
            s.endArray();
            s.endGroup();
        }
        MainWindow w;
        ModalAnswerer answerer(ModalAnswerer::clicking(QMessageBox::Ok));
        w.loadProfile("p");
        QCOMPARE(answerer.seen, QStringList({ "Error|<b>Can't create bogus connection</b>",
                                              "Error|<b>Address " + simulator.tcpAddress(1) + " is busy</b>" }));
        const QList<AbstractService*> services = w.loadedServices();
        QCOMPARE(services.size(), 1);
        QCOMPARE(services.first()->modem->connection()->address(), simulator.tcpAddress(1));
    }

    // What a profile stores is the connection's own interface name, so RS485
    // and the mock link come back as what they were; an entry "serial" from
    // an older store opens RS232.
    void interfacesComeBack_data()
    {
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("writtenByOlderStore");
        QTest::newRow("mock") << "mock" << "anything" << false;
        QTest::newRow("RS485") << "serial_485" << "/dev/no-such-port-for-tests:b9600:8,n,1" << false;
        QTest::newRow("RS232 of an older store") << "serial" << "/dev/no-such-port-for-tests:b9600:8,n,1" << true;
    }
    void interfacesComeBack()
    {
        QFETCH(QString, interface);
        QFETCH(QString, address);
        QFETCH(bool, writtenByOlderStore);
        MainWindow w;
        if (writtenByOlderStore) {
            QSettings s = store();
            s.setValue("p/services/1/name", "Fake service");
            s.setValue("p/services/1/interface", interface);
            s.setValue("p/services/1/address", address);
            s.setValue("p/services/size", 1);
        } else {
            QVERIFY(w.createService(w.findService("Fake service"), interface, address));
            w.saveProfile("p");
            QCOMPARE(store().value("p/services/1/interface").toString(), interface);
        }
        ModalAnswerer answerer(ModalAnswerer::clicking(QMessageBox::Ok));
        w.loadProfile("p");
        QVERIFY(answerer.seen.isEmpty());
        const QList<AbstractService*> services = w.loadedServices();
        QCOMPARE(services.size(), 1);
        QCOMPARE(services.first()->modem->connection()->interfaceName(), interface);
        QCOMPARE(services.first()->modem->connection()->address(), address);
    }

    // The password of an SSH link stays out of the store; loading asks for it,
    // and a profile that already holds one still loads without asking.
    void sshPasswordIsAskedFor()
    {
        MainWindow w;
        QVERIFY(w.createService(w.findService("Fake service"), "ssh", "diver:secret@127.0.0.1:1"));
        w.saveProfile("p");
        QCOMPARE(store().value("p/services/1/address").toString(), QString("diver@127.0.0.1:1"));
        QFile file(store().fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("secret"));

        {
            ModalAnswerer answerer([](QWidget* dialog) {
                auto* input = qobject_cast<QInputDialog*>(dialog);
                QCOMPARE(input->textEchoMode(), QLineEdit::Password);
                input->setTextValue("typed");
                input->accept();
            });
            w.loadProfile("p");
            QCOMPARE(answerer.seen, QStringList({ "Password for diver@127.0.0.1:1:" }));
            QCOMPARE(w.loadedServices().size(), 1);
            QCOMPARE(w.loadedServices().first()->modem->connection()->address(), QString("diver:typed@127.0.0.1:1"));
        }
        {
            ModalAnswerer answerer([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
            w.loadProfile("p");
            QCOMPARE(answerer.seen.size(), 1);
            QVERIFY(w.loadedServices().isEmpty());
        }
        store().setValue("p/services/1/address", "diver:older@127.0.0.1:1");
        ModalAnswerer answerer(ModalAnswerer::clicking(QMessageBox::Ok));
        w.loadProfile("p");
        QVERIFY(answerer.seen.isEmpty());
        QCOMPARE(w.loadedServices().first()->modem->connection()->address(), QString("diver:older@127.0.0.1:1"));
    }

    // What a profile keeps of an SSH address: never its password, also when
    // the password holds "@" or ":"; an address that does not take apart is
    // not kept at all, as nothing in it can be told from the password.
    void sshAddressStoredWithoutPassword_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("stored"); // empty: no entry
        QTest::newRow("plain") << "bob:pw0@127.0.0.1:9393" << "bob@127.0.0.1:9393";
        QTest::newRow("at signs and colons in the password") << "bob:Tr0ub4dor@3:x@y@127.0.0.1:9393"
                                                             << "bob@127.0.0.1:9393";
        QTest::newRow("no port") << "bob:Tr0ub4dor@3@127.0.0.1" << "";
        QTest::newRow("port out of range") << "bob:Tr0ub4dor@3@127.0.0.1:99999" << "";
    }
    void sshAddressStoredWithoutPassword()
    {
        QFETCH(QString, address);
        QFETCH(QString, stored);
        MainWindow w;
        QVERIFY(w.createService(w.findService("Fake service"), "ssh", address));
        w.saveProfile("p");
        QCOMPARE(store().value("p/services/size").toInt(), stored.isEmpty() ? 0 : 1);
        QCOMPARE(store().value("p/services/1/address").toString(), stored);
        QFile file(store().fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray kept = file.readAll();
        QVERIFY(!kept.contains("Tr0ub4dor"));
        QVERIFY(!kept.contains("pw0"));
    }

    // Only the user's profiles are offered, and one click loads one once;
    // the profile manager brings what it saved into the menu.
    void recentProfilesMenu()
    {
        {
            QSettings s = store();
            s.setValue("history/tcp/names", QStringList({ "127.0.0.1" }));
            s.setValue("__last_layout/services/size", 0);
            s.setValue("alpha/services/size", 0);
            s.setValue("beta/services/size", 0);
        }
        MessageLog log;
        MainWindow w;
        QMenu* menu = w.findChild<QMenu*>("menuLoad_profile");
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << a->text();
        QCOMPARE(texts, QStringList({ "alpha", "beta" }));
        QVERIFY(menu->isEnabled());
        menu->actions().at(1)->trigger();
        QCOMPARE(log.count("Loading  \"beta\""), 1);
        QCOMPARE(log.count("Loading  \"alpha\""), 0);

        ModalAnswerer answerer([](QWidget* dialog) {
            dialog->findChild<QLineEdit*>("profileLineEdit")->setText("gamma");
            dialog->findChild<QPushButton*>("savePushButton")->click();
        });
        w.findChild<QAction*>("actionManage_profiles")->trigger();
        QCOMPARE(answerer.seen, QStringList({ "Profile manager" }));
        QCOMPARE(menu->actions().size(), 3);
        QCOMPARE(menu->actions().last()->text(), QString("gamma"));
    }

    void recentProfilesMenuEmpty()
    {
        MainWindow w;
        QMenu* menu = w.findChild<QMenu*>("menuLoad_profile");
        QVERIFY(menu->actions().isEmpty());
        QVERIFY(!menu->isEnabled());
    }

    // A corrupt last layout, written as a hostile or broken store would hold
    // it: the start restores what it can, at once, with every window inside
    // the MDI area and no larger than it.
    void corruptLastLayout_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<int>("count");
        const QByteArray placed = "services\\1\\pos=@Point(10 10)\nservices\\1\\size=@Size(300 200)\n";
        const QByteArray usbl = placed + "services\\1\\USBLTracking=true\n";
        QTest::newRow("USBL window at the lowest position")
            << usbl + "services\\1\\USBLTracking_pos=@Point(-2147483648 0)\n" << 1;
        QTest::newRow("USBL window of a huge size") << usbl + "services\\1\\USBLTracking_size=@Size(40000 40000)\n"
                                                    << 1;
        QTest::newRow("USBL window far out and negative size")
            << usbl + "services\\1\\USBLTracking_pos=@Point(2147483647 2147483647)\n"
                      "services\\1\\USBLTracking_size=@Size(-5 -2147483648)\n"
            << 1;
        QTest::newRow("service window at the extremes") << QByteArray("services\\1\\pos=@Point(-2147483648 -2147483648)\n"
                                                                      "services\\1\\size=@Size(2147483647 2147483647)\n")
                                                        << 1;
        QTest::newRow("two thousand million services") << placed << 2000000000;
    }
    void corruptLastLayout()
    {
        QFETCH(QByteArray, entry);
        QFETCH(int, count);
        {
            QFile file(store().fileName());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("[General]\nconfig_version=1.1\n\n[__last_layout]\n"
                       "services\\1\\name=Fake service\nservices\\1\\interface=mock\nservices\\1\\address=a\n"
                       + entry + "services\\size=" + QByteArray::number(count) + "\n");
        }
        ModalAnswerer answerer(ModalAnswerer::clicking(QMessageBox::Ok));
        MainWindow w;
        w.show();
        w.init();
        QCOMPARE(w.loadedServices().size(), 1);
        const QRect area(QPoint(0, 0), mdi(w)->viewport()->size());
        for (QMdiSubWindow* window : mdi(w)->subWindowList())
            QVERIFY2(area.contains(window->geometry()), qPrintable(window->windowTitle()));
        w.closeAllSubWindows();
    }

    // Closing with services saves them as the last layout, which the next
    // start opens instead of the dialog; closing with none removes it, and
    // the next start asks again.
    // Saving from the profile manager says so; the profile is in the store.
    void savingSaysItSaved()
    {
        MainWindow w;
        w.show();
        QVERIFY(open(w, 1));
        ModalAnswerer answerer([](QWidget* dialog) {
            dialog->findChild<QLineEdit*>("profileLineEdit")->setText("harbour");
            dialog->findChild<QPushButton*>("savePushButton")->click();
        });
        w.saveProfile();
        QCOMPARE(answerer.seen, QStringList({ "Profile manager" }));
        QCOMPARE(w.statusBar()->currentMessage(), QString("Profile \"harbour\" saved"));
        QCOMPARE(store().value("harbour/services/size").toInt(), 1);
        w.closeAllSubWindows();
    }

    void lastLayout()
    {
        {
            MainWindow w;
            w.show();
            QVERIFY(open(w, 1));
            w.close();
        }
        QCOMPARE(store().value("__last_layout/services/size").toInt(), 1);
        {
            ModalAnswerer answerer(ModalAnswerer::clicking(QMessageBox::Ok));
            MainWindow w;
            w.show();
            w.init();
            QVERIFY(answerer.seen.isEmpty());
            QCOMPARE(w.loadedServices().size(), 1);
            QTRY_VERIFY_WITH_TIMEOUT(inDataMode(mdi(w)->subWindowList().first()), 10000);
            w.closeAllSubWindows();
            w.close();
        }
        QVERIFY(!store().childGroups().contains("__last_layout"));
        ModalAnswerer answerer(ModalAnswerer::clicking(QMessageBox::Ok));
        MainWindow w;
        w.init();
        QCOMPARE(answerer.seen, QStringList({ "New connection configuration" }));
    }
};

QTEST_MAIN(ServicesProfilesTest)
#include "tst_services_profiles.moc"
