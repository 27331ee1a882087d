/*
 * Qt Test cases that open the configurator the way the program does: MainWindow finds the
 * prototype by name, and createService gets a link type and an address and returns an MDI
 * sub-window whose AbstractServiceWidget holds a new service. One case connects over TCP to a
 * one-node simulator process and downloads. The other opens a "mock" link and looks for clipped
 * widgets at the first-run layout size and at a much lower one. HOME and the INI settings path
 * both point at a temporary folder.
 */
#include "AbstractService.h"
#include "AbstractServiceWidget.h"
#include "ClippedWidgets.h"
#include "MainWindow.h"
#include "Modem.h"
#include "SimulatorProcess.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMdiSubWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

// The configurator as the program opens it from the connection dialog's
// choice: found in the program's services folder, wrapped in its window and
// downloading from the simulator.
class ParamdeskProgramTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir home;

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        qputenv("HOME", home.path().toLocal8Bit());
        QSettings::setDefaultFormat(QSettings::IniFormat);
        // INI settings go under the temporary home, so MainWindow reads and writes no settings
        // outside it.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
    }

    void opensAndDownloads()
    {
        // The simulator starts before the window, so node 1's TCP address exists when the service
        // is created.
        SimulatorProcess simulator({ "--nodes", "1", "--guard", "20" });
        QVERIFY2(simulator.start(), "modemsim does not start");
        MainWindow window;
        AbstractService* prototype = window.findService("Modem configurator");
        QVERIFY2(prototype, "the program offers no modem configurator");

        QMdiSubWindow* sub = window.createService(prototype, "tcp", simulator.tcpAddress(1));
        QVERIFY(sub);
        auto* wrapper = qobject_cast<AbstractServiceWidget*>(sub->widget());
        QVERIFY(wrapper);
        AbstractService* service = wrapper->service();
        // createService makes a new service from the prototype rather than showing the prototype
        // itself.
        QVERIFY(service != prototype);
        // The wrapper has no tracking button; the prototype reports no tracking support.
        QVERIFY(!wrapper->findChild<QAbstractButton*>("showTrackingPushButton"));
        QSignalSpy dataMode(service->modem, &Modem::switchedToDataMode);
        // The spy exists before the service is on screen, so the first session, which ends in data
        // mode, is caught.
        QVERIFY(dataMode.wait(8000));

        service->findChild<QAbstractButton*>("downloadButton")->click();
        // The same spy waits for the next switch to data mode, which ends the download session.
        QVERIFY(dataMode.wait(8000));
        QCOMPARE(service->findChild<QSpinBox*>("localAddressSpinBox")->value(), 1);
        // The wrapper's status bar keeps the text of the session's last step.
        QCOMPARE(wrapper->findChild<QLabel*>("statusBarLabel")->text(), QString("Switching to Data Mode"));
    }

    // The size a first run gives the configurators' windows, and one much
    // lower: each page shows its fields and labels whole, or scrolls.
    void windowSizeCutsNothing_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("page");
        // Reads the size that the shipped first-run settings give the configurator's window, under
        // services/1.
        const QSettings firstRun(OXA_SOURCE_DIR "/scripts/first-run.conf", QSettings::IniFormat);
        const QSize firstRunSize = firstRun.value("__last_layout/services/1/size").toSize();
        QVERIFY2(firstRunSize.isValid(), "the first-run layout gives the configurator no size");
        // The second size keeps the width and cuts the height to 345.
        for (const QSize& size : { firstRunSize, QSize(firstRunSize.width(), 345) }) {
            // Pages 0 to 3, the four tree pages.
            for (int page = 0; page < 4; ++page)
                QTest::addRow("%dx%d page %d", size.width(), size.height(), page) << size << page;
        }
    }

    void windowSizeCutsNothing()
    {
        QFETCH(QSize, size);
        QFETCH(int, page);
        MainWindow window;
        // A main window big enough that the sub-window can take either size.
        window.resize(1270, 770);
        AbstractService* prototype = window.findService("Modem configurator");
        QVERIFY2(prototype, "the program offers no modem configurator");
        // A "mock" link, so no modem or simulator is needed to show the form.
        QMdiSubWindow* sub = window.createService(prototype, "mock", "clipping");
        QVERIFY(sub);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        sub->resize(size);
        auto* wrapper = qobject_cast<AbstractServiceWidget*>(sub->widget());
        QVERIFY(wrapper);
        wrapper->service()->findChild<QStackedWidget*>("stackedWidget")->setCurrentIndex(page);
        // Polls until the MDI area has applied the size, and then lets pending layout events run.
        QTRY_COMPARE(sub->size(), size);
        QCoreApplication::processEvents();

        // The names of any widgets drawn cut off in the sub-window, one per line in the failure
        // message.
        const QStringList clipped = clippedWidgets(sub);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join('\n')));
    }
};

QTEST_MAIN(ParamdeskProgramTest)
#include "tst_paramdesk_program.moc"
