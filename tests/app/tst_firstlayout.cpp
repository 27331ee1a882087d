#include "AbstractService.h"
#include "AbstractServiceWidget.h"
#include "ClippedWidgets.h"
#include "ConnectionDialog.h"
#include "MainWindow.h"
#include "PeerProcess.h"
#include "ProfileDialog.h"
#include "VirtualDisplay.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {
// A small laptop screen; the scale factor, when there is one, comes from the
// environment, as it does for the operator.
const QSize LaptopScreen(1366, 768);

// The screen the test's display gets: a laptop's, or OXA_TEST_SCREEN
// ("1280x720") for another small one.
QSize screenSize()
{
    const QStringList given = qEnvironmentVariable("OXA_TEST_SCREEN").split('x');
    if (given.size() != 2)
        return LaptopScreen;
    return QSize(given.at(0).toInt(), given.at(1).toInt());
}

QString report(const QString& window, const QStringList& clipped)
{
    return window + " has clipped widgets:\n    " + clipped.join("\n    ");
}
} // namespace

// The layout of the first run (the one scripts/run.sh gives) on a small
// screen, with the services it lacks opened at their own default size: the
// main window fits the screen, and in every window each label, button and
// field shows all of itself. Each window is a row of its own, so a failure
// names the window at fault.
class FirstLayoutTest : public QObject
{
    Q_OBJECT

private:
    PeerProcess simulator;
    QScopedPointer<MainWindow> window;

    QMdiArea* area() const { return window->findChild<QMdiArea*>("mdiArea"); }

    bool titled(int modems) const
    {
        int found = 0;
        for (QMdiSubWindow* sub : area()->subWindowList())
            found += sub->widget() && sub->widget()->windowTitle().contains("(Modem #");
        return found >= modems;
    }

private slots:
    void initTestCase()
    {
        simulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        simulator.start(QCoreApplication::applicationDirPath() + "/modemsim", { "--nodes", "3" });
        QVERIFY2(simulator.waitForStarted(), "modemsim does not start");
        // One line per node once it listens.
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += simulator.readAllStandardOutput()).count('\n') >= 3, 5000);

        window.reset(new MainWindow);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        window->init();
        QTRY_COMPARE_WITH_TIMEOUT(area()->subWindowList().size(), 3, 10000);
        // The other services at the size they open with: a data terminal on
        // the third node, with its channel tracking window.
        QMdiSubWindow* terminal = window->createService(window->findService("Data terminal"), "tcp", "127.0.0.1:9202");
        QVERIFY(terminal);
        terminal->widget()->findChild<QPushButton*>("showTrackingPushButton")->click();
        QCOMPARE(area()->subWindowList().size(), 5);
        // The services' windows once their modems have answered, as the
        // operator meets them.
        QTRY_VERIFY_WITH_TIMEOUT(titled(3), 15000);
    }

    void mainWindowFitsTheScreen()
    {
        const QRect available = window->screen()->availableGeometry();
        QVERIFY2(available.contains(window->frameGeometry()),
                 qPrintable(QString("%1,%2 %3x%4 on a screen of %5x%6")
                                .arg(window->frameGeometry().x())
                                .arg(window->frameGeometry().y())
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())
                                .arg(available.width())
                                .arg(available.height())));
        const QStringList clipped = clippedWidgets(window->menuBar());
        QVERIFY2(clipped.isEmpty(), qPrintable(report("The menu bar", clipped)));
    }

    void nothingClipped_data()
    {
        QTest::addColumn<QMdiSubWindow*>("sub");
        for (QMdiSubWindow* sub : area()->subWindowList(QMdiArea::CreationOrder))
            QTest::newRow(qPrintable(sub->widget()->windowTitle())) << sub;
    }
    void nothingClipped()
    {
        QFETCH(QMdiSubWindow*, sub);
        // Laid out for what it shows now (a status text may just have changed).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Never smaller than its contents need, whatever the screen: what
        // does not fit, the main window scrolls to.
        const QSize need = sub->minimumSizeHint();
        QVERIFY2(sub->width() >= need.width() && sub->height() >= need.height(),
                 qPrintable(QString("%1x%2 of %3x%4").arg(sub->width()).arg(sub->height()).arg(need.width()).arg(need.height())));
        // The frame around the service (title bar, link and address rows,
        // status line) and the service's own widgets, apart.
        const QString title = sub->widget()->windowTitle();
        AbstractService* service = static_cast<AbstractServiceWidget*>(sub->widget())->service();
        const QStringList inService = clippedWidgets(service);
        QStringList inFrame = clippedWidgets(sub);
        for (const QString& fault : inService)
            inFrame.removeOne(fault);
        QVERIFY2(inFrame.isEmpty(), qPrintable(report(title, inFrame)));
        QVERIFY2(inService.isEmpty(), qPrintable(report(title + " (the service's own widgets)", inService)));
    }

    // The dialogs at their default size, every page of the connection dialog.
    void dialogsShowEverything()
    {
        QSettings settings;
        ConnectionDialog connection(window->serviceNames(), &settings, window.data());
        connection.show();
        QVERIFY(QTest::qWaitForWindowExposed(&connection));
        auto* pages = connection.findChild<QTabWidget*>("tabWidget");
        QStringList clipped;
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            for (const QString& fault : clippedWidgets(&connection))
                clipped << pages->tabText(page) + ": " + fault;
        }
        connection.reject();
        QVERIFY2(clipped.isEmpty(), qPrintable(report("The connection dialog", clipped)));

        ProfileDialog profiles(&settings, window.data());
        profiles.show();
        QVERIFY(QTest::qWaitForWindowExposed(&profiles));
        clipped = clippedWidgets(&profiles);
        QVERIFY2(clipped.isEmpty(), qPrintable(report("The profile manager", clipped)));
    }

    // Each documentation window at its default size shows all of itself, and
    // goes with Esc or Ctrl+W.
    void helpWindows_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QKeySequence>("close");
        QTest::newRow("manual") << "actionT4R_OXA_Manual" << "T4R-OXA Manual" << QKeySequence(Qt::Key_Escape);
        QTest::newRow("modem") << "actionDocumentation" << "T4R Modem Documentation"
                               << QKeySequence(Qt::CTRL + Qt::Key_W);
        QTest::newRow("sweep") << "actionGaussweep_Documentation" << "Gaussweep Documentation"
                               << QKeySequence(Qt::Key_Escape);
    }
    void helpWindows()
    {
        QFETCH(QString, action);
        QFETCH(QString, title);
        QFETCH(QKeySequence, close);
        window->findChild<QAction*>(action)->trigger();
        QPointer<QWidget> help;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->windowTitle() == title)
                help = top;
        QVERIFY2(help, qPrintable(title));
        QVERIFY(QTest::qWaitForWindowExposed(help));
        // No window manager here to give the new window the keyboard.
        help->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(help));
        const QStringList clipped = clippedWidgets(help);
        QVERIFY2(clipped.isEmpty(), qPrintable(report(title, clipped)));
        QTest::keySequence(help.data(), close);
        QTRY_VERIFY(!help);
    }

    void cleanupTestCase()
    {
        if (window) {
            window->closeAllSubWindows();
            window.reset();
        }
        VirtualDisplay::stop(simulator);
    }
};

// The display and the settings store must be there before the application
// object: its platform is chosen, and the store found, when it is made.
int main(int argc, char* argv[])
{
    QTemporaryDir dir;
    VirtualDisplay display;
    const QString problem = dir.isValid() ? display.start(screenSize()) : "no temporary folder";
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "FAIL: %s\n", qPrintable(problem));
        return 1;
    }
    const QString config = dir.filePath("config/Halvane");
    const QString home = dir.filePath("home");
    if (!QDir().mkpath(config) || !QDir().mkpath(home)
        || !QFile::copy(OXA_SOURCE_DIR "/scripts/first-run.conf", config + "/T4R OXA.conf")) {
        std::fprintf(stderr, "FAIL: cannot set up the settings store in %s\n", qPrintable(dir.path()));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", display.name().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
    qputenv("HOME", home.toLocal8Bit());

    QApplication app(argc, argv);
    FirstLayoutTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_firstlayout.moc"
