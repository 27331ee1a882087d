/*
 * Drives the application's main window and help viewer in process and checks their menus, window
 * handling, settings store and dialogs. Every test reaches the settings through the store() helper
 * or a default QSettings, and initTestCase points both into a temporary folder, so it must run
 * before any test touches the store. Menus, actions and widgets are found by object name, and
 * message boxes are read and answered by a zero-delay timer that fires inside their modal loop.
 * Several tests build a window, let it be destroyed, and then inspect what its destructor wrote to
 * the store.
 */
#include "BuildIdentity.h"
#include "Help.h"
#include "MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include <limits>

namespace {

// Opens the INI store in user scope by organization and application name; initTestCase redirects
// that scope into the temporary folder, so the user's real file is never read or written.
QSettings store()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "Halvane", "T4R OXA");
}

} // namespace

namespace {

// Separators become "--", so a whole menu layout compares as one plain string list.
QStringList texts(const QList<QAction*>& actions)
{
    QStringList result;
    for (QAction* a : actions)
        result << (a->isSeparator() ? QString("--") : a->text());
    return result;
}

// Answers the next modal box with its text, so the test sees what a user would.
QString textOfNextModalBox(const std::function<void()>& open)
{
    // The timer is queued before open() runs, so it fires inside the modal box's own event loop.
    // It records "text|informative text" and accepts the box. If no modal widget is active at that
    // moment, the result stays empty.
    QString seen;
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box) {
            seen = box->text() + "|" + box->informativeText();
            box->accept();
        }
    });
    open();
    return seen;
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and holds every settings file written by the tests.
    QTemporaryDir settingsDir;

    // Returns null when no menu has that object name; callers dereference it without a check.
    QMenu* menu(MainWindow& w, const char* name) { return w.findChild<QMenu*>(name); }
    // The label's window title becomes the sub-window's title, and the menu entries are built from
    // it. It is shown explicitly so that it takes part in tiling and activation.
    QMdiSubWindow* addWindow(MainWindow& w, const QString& title)
    {
        auto* label = new QLabel(title);
        label->setWindowTitle(title);
        QMdiSubWindow* sub = w.findChild<QMdiArea*>("mdiArea")->addSubWindow(label);
        sub->show();
        return sub;
    }

private slots:
    // The default format is set as well, so a default-constructed QSettings also lands in the
    // temporary folder.
    void initTestCase()
    {
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    }

    void frame()
    {
        MainWindow w;
        QCOMPARE(w.objectName(), QString("mainWindow"));
        QCOMPARE(w.windowTitle(), QString("T4R-OXA 1.2.3"));
        QCOMPARE(texts(w.menuBar()->actions()), QStringList({ "&File", "&Service", "&Window", "&Help" }));
        QCOMPARE(texts(menu(w, "menuFile")->actions()),
                 QStringList({ "Create &new connection", "--", "Save Profile", "Manage profiles",
                               "Load recent profile", "MQTT &bridge...", "&Quit" }));
        QCOMPARE(texts(menu(w, "menuAbout")->actions()),
                 QStringList({ "T4R OXA Manual", "T4R USBL Modem Documentation", "Gaussweep Documentation",
                               "About" }));

        const QList<QPair<const char*, const char*>> shortcuts = {
            { "actionExit", "Ctrl+Q" },
            { "actionCreate_new_connection", "Ctrl+N" },
            { "actionSave_profile", "Ctrl+S" },
        };
        for (const auto& s : shortcuts)
            QCOMPARE(w.findChild<QAction*>(s.first)->shortcut(), QKeySequence(s.second));

        // These actions exist, but no menu or toolbar shows them.
        for (const char* name : { "actionAttach", "actionDetach", "actionDefault" }) {
            QAction* a = w.findChild<QAction*>(name);
            QVERIFY2(a, name);
            QVERIFY2(a->associatedWidgets().isEmpty(), name);
        }
        // With no sub-window open there is no service to reset.
        QVERIFY(!w.findChild<QAction*>("actionResetService")->isEnabled());
    }

    void windowMenuListsSortedTitlesAndFocuses()
    {
        MainWindow w;
        w.show();
        QMenu* windows = menu(w, "menuWindow");
        // The Window menu starts with four fixed entries, and "Close all" is disabled while
        // nothing is open.
        QCOMPARE(texts(windows->actions()), QStringList({ "Close all", "&Tile", "C&ascade", "--" }));
        QVERIFY(!windows->actions().first()->isEnabled());

        // Windows are added out of order (Charlie, Alpha, Bravo) to show that the entries after
        // the separator are sorted by title, not by creation.
        addWindow(w, "Charlie");
        QMdiSubWindow* alpha = addWindow(w, "Alpha");
        addWindow(w, "Bravo");
        // The test rebuilds the menu directly instead of opening it.
        w.updateWindowMenu();
        QCOMPARE(texts(windows->actions()), QStringList({ "Close all", "&Tile", "C&ascade", "--", "Alpha", "Bravo", "Charlie" }));
        QVERIFY(windows->actions().first()->isEnabled());
        // Polled, because the reset action follows sub-window activation, which arrives through
        // events.
        QTRY_VERIFY(w.findChild<QAction*>("actionResetService")->isEnabled());

        // Tiled, no window hides another.
        windows->actions().at(1)->trigger();
        const QList<QMdiSubWindow*> tiled = w.findChild<QMdiArea*>("mdiArea")->subWindowList();
        for (QMdiSubWindow* a : tiled)
            for (QMdiSubWindow* b : tiled)
                QVERIFY(a == b || !a->geometry().intersects(b->geometry()));

        alpha->showMinimized();
        // Entry 4 is the first title after sorting, "Alpha"; triggering it must also restore a
        // minimized window.
        windows->actions().at(4)->trigger();
        QVERIFY(!alpha->isMinimized());

        windows->actions().first()->trigger();
        // Polled, because closing the sub-windows completes through the event loop.
        QTRY_VERIFY(w.findChild<QMdiArea*>("mdiArea")->subWindowList().isEmpty());
        w.updateWindowMenu();
        QCOMPARE(texts(windows->actions()), QStringList({ "Close all", "&Tile", "C&ascade", "--" }));
    }

    // Two windows with one title: each menu entry brings up its own window.
    void windowMenuTellsSameTitlesApart()
    {
        MainWindow w;
        w.show();
        // Both entries read "Same", so only the sub-window pointer stored in the action's data
        // tells them apart. Both windows are minimized first so that the restore can be seen.
        QMdiSubWindow* first = addWindow(w, "Same");
        QMdiSubWindow* second = addWindow(w, "Same");
        w.updateWindowMenu();
        first->showMinimized();
        second->showMinimized();
        QMenu* windows = menu(w, "menuWindow");
        QCOMPARE(texts(windows->actions()), QStringList({ "Close all", "&Tile", "C&ascade", "--", "Same", "Same" }));
        QAction* entry = windows->actions().at(4);
        entry->trigger();
        // The sort order between equal titles is not fixed, so the target is read back from the
        // entry's data.
        QMdiSubWindow* focused = entry->data().value<QObject*>() == first ? first : second;
        QMdiSubWindow* other = focused == first ? second : first;
        QVERIFY(!focused->isMinimized());
        QVERIFY(other->isMinimized());
    }

    // What a start does to the store it finds: the old history keys move,
    // the current layout stays, and what cannot be read is emptied with a
    // copy kept beside the store.
    void storeVersions_data()
    {
        // A null string marks the row whose store has no version key at all, unlike an empty
        // value; the check before setValue relies on this.
        QTest::addColumn<QString>("version"); // null: no version key at all
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("copied");
        // Only 1.0 and 1.1 are read in place. A missing or newer version empties the store and
        // leaves one copy of it.
        QTest::newRow("missing") << QString() << false << true;
        QTest::newRow("1.0") << "1.0" << true << false;
        QTest::newRow("1.1") << "1.1" << true << false;
        QTest::newRow("newer") << "1.2" << false << true;
    }
    void storeVersions()
    {
        QFETCH(QString, version);
        QFETCH(bool, kept);
        QFETCH(bool, copied);
        const QString file = store().fileName();
        QDir folder = QFileInfo(file).dir();
        // All rows share one folder, so copies left by earlier rows are removed before counting.
        for (const QString& copy : folder.entryList({ "*.unread-*" }))
            QVERIFY(folder.remove(copy));
        {
            QSettings s = store();
            s.clear();
            if (!version.isNull())
                s.setValue("config_version", version);
            s.setValue("profile/services/size", 0);
            s.setValue("history_ip_addresses", QStringList({ "10.0.0.1", "10.0.0.2" }));
            s.setValue("history_serial", "/dev/ttyS3");
            s.setValue("history_last_service", "Modem configurator");
            s.setValue("history_last_tab", 1);
        }
        { MainWindow w; }

        QSettings s = store();
        // Whatever the store held, the version afterwards is 1.1.
        QCOMPARE(s.value("config_version").toString(), QString("1.1"));
        QCOMPARE(s.childGroups().contains("profile"), kept);
        const bool moved = version == "1.0";
        QCOMPARE(s.value("history/tcp/names").toStringList(),
                 moved ? QStringList({ "10.0.0.1", "10.0.0.2" }) : QStringList());
        QCOMPARE(s.value("history/serial/name").toString(), moved ? QString("/dev/ttyS3") : QString());
        QCOMPARE(s.value("history/last_service").toString(), moved ? QString("Modem configurator") : QString());
        QCOMPARE(s.value("history/last_tab").toInt(), moved ? 1 : 0);
        // The flat history keys survive only in the 1.1 row. In 1.0 they are moved, and in the
        // other rows they are emptied.
        QCOMPARE(s.contains("history_ip_addresses"), version == "1.1");
        for (const char* old : { "history_serial", "history_last_service", "history_last_tab" })
            QCOMPARE(s.contains(old), version == "1.1");

        const QStringList copies = folder.entryList({ "*.unread-*" });
        QCOMPARE(copies.size(), copied ? 1 : 0);
        if (copied) {
            QSettings copy(folder.filePath(copies.first()), QSettings::IniFormat);
            QVERIFY(copy.childGroups().contains("profile"));
            // For the missing row the copy has no version; the empty result equals the null
            // string.
            QCOMPARE(copy.value("config_version").toString(), version);
        }
    }

    // The store may hold addresses and credentials: only its owner reads it,
    // also after the program has written it again.
    void storeIsPrivate()
    {
        const QString file = store().fileName();
        // Writing and syncing makes the file exist before its permissions are changed.
        store().setValue("config_version", "1.1");
        store().sync();
        // Others are first allowed to read, so the test shows that the program itself takes that
        // right away.
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        const auto othersMayRead = [&file] {
            return QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther);
        };
        {
            MainWindow w;
            // Checked while the window lives, so right after start-up handling, and again after
            // the destructor has written the store.
            QVERIFY(!othersMayRead());
        }
        QVERIFY(!othersMayRead());
        QVERIFY(QFile::permissions(file) & QFile::WriteOwner);
    }

    // Inside the screen (the offscreen screen is 800 x 600).
    void geometryComesBack()
    {
        // Both values fit inside the 800 x 600 screen, so nothing is clamped and the restored
        // geometry must match exactly.
        const QPoint pos(45, 37);
        const QSize size(701, 502);
        {
            MainWindow w;
            w.move(pos);
            w.resize(size);
        }
        MainWindow again;
        QCOMPARE(again.pos(), pos);
        QCOMPARE(again.size(), size);
    }

    // Whatever the store holds, the window comes back whole on the screen and
    // no larger than it (a huge size used to cost gigabytes of memory).
    void geometryKeptOnScreen_data()
    {
        QTest::addColumn<QVariant>("pos");
        QTest::addColumn<QVariant>("size");
        QTest::addColumn<QRect>("expected");
        // A title bar's height is kept free for the window manager's frame.
        const int titleBar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
        // The usable screen, with one title bar height taken off its bottom edge.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry().adjusted(0, 0, 0, -titleBar);
        const int maxInt = std::numeric_limits<int>::max();
        QTest::newRow("huge size") << QVariant(QPoint(0, 0)) << QVariant(QSize(30000, 30000)) << screen;
        // Positions and sizes at the int maximum must be clamped to the screen without arithmetic
        // overflow.
        QTest::newRow("largest size far off") << QVariant(QPoint(maxInt, maxInt)) << QVariant(QSize(maxInt, maxInt))
                                             << screen;
        QTest::newRow("off to the left and above")
            << QVariant(QPoint(-5000, -7000)) << QVariant(QSize(400, 300)) << QRect(screen.topLeft(), QSize(400, 300));
        // The right edge is pulled back onto the screen. For example, with right R the left
        // becomes R - 399, and R - 399 + 400 - 1 = R, so the size is kept.
        QTest::newRow("partly off to the right")
            << QVariant(QPoint(screen.right() - 100, 10)) << QVariant(QSize(400, 300))
            << QRect(QPoint(screen.right() - 399, 10), QSize(400, 300));
        // A 1 x 1 size grows to 320 x 240, and the position is kept.
        QTest::newRow("tiny") << QVariant(QPoint(10, 20)) << QVariant(QSize(1, 1)) << QRect(10, 20, 320, 240);
        // An unusable stored size falls back to 768 x 635, shrunk to fit the screen when needed.
        QTest::newRow("negative size keeps the default")
            << QVariant(QPoint(0, 0)) << QVariant(QSize(-5, -5)) << QRect(QPoint(0, 0), QSize(768, 635).boundedTo(screen.size()));
        QTest::newRow("not a size") << QVariant(QPoint(0, 0)) << QVariant(QString("garbage"))
                                    << QRect(QPoint(0, 0), QSize(768, 635).boundedTo(screen.size()));
    }
    void geometryKeptOnScreen()
    {
        QFETCH(QVariant, pos);
        QFETCH(QVariant, size);
        QFETCH(QRect, expected);
        {
            // A default-constructed QSettings, which uses the default format and the redirected
            // path.
            QSettings store;
            store.setValue("pos", pos);
            store.setValue("size", size);
        }
        MainWindow w;
        QCOMPARE(QRect(w.pos(), w.size()), expected);
        w.resize(700, 500); // the destructor stores a sane layout again
    }

    void aboutShowsVersionAndBuild()
    {
        MainWindow w;
        // The about box is modal, so its text is read and the box accepted from inside its own
        // loop.
        const QString text = textOfNextModalBox([&] { w.findChild<QAction*>("actionAbout")->trigger(); });
        QVERIFY2(text.startsWith("T4R modem demonstration software\n\nVersion: 1.2.3\n\nBuild info: "), qPrintable(text));
        // The build time has the form "Mmm dd yyyy hh:mm:ss", with a space-padded day. Version
        // control info follows in parentheses, and "|<b>" marks where the bold informative text
        // starts.
        QVERIFY2(text.contains(QRegularExpression("Build info: \\w{3} [ \\d]\\d \\d{4} \\d\\d:\\d\\d:\\d\\d\\n\\(.+\\)\\|<b>")),
                 qPrintable(text));
        // The same build the programs' --version names.
        QVERIFY2(text.contains(BuildIdentity::buildTime() + "\n(" + BuildIdentity::vcsInfo() + ")"), qPrintable(text));
    }

    void manualOpensInItsOwnWindow()
    {
        MainWindow w;
        w.findChild<QAction*>("actionT4R_OXA_Manual")->trigger();
        // Two triggers must give two separate help windows, not one reused window.
        w.findChild<QAction*>("actionT4R_OXA_Manual")->trigger();
        QList<Help*> helps;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* h = qobject_cast<Help*>(top))
                helps << h;
        QCOMPARE(helps.size(), 2);
        for (Help* h : helps) {
            QCOMPARE(h->windowTitle(), QString("T4R-OXA Manual"));
            const QUrl source = h->findChild<QTextBrowser*>("textBrowser")->source();
            // Each window opens the manual index beside the executable at the "#CHILD_LINKS"
            // anchor, as an absolute file URL.
            QCOMPARE(source, QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/manual-html/index.html")
                                 .resolved(QUrl("#CHILD_LINKS")));
            QVERIFY(source.toString().startsWith("file:///"));
            QVERIFY(!h->findChild<QTextBrowser*>("textBrowser")->toPlainText().isEmpty());
            // The help windows are top-level and have no parent, so the test deletes them itself.
            delete h;
        }
    }

    void helpNavigation()
    {
        // Two local pages, the first linking to the second, give the browser a history to move
        // through.
        QTemporaryDir docs;
        QFile index(docs.filePath("index.html"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("<html><body><a href=\"next.html\">next</a></body></html>");
        index.close();
        QFile next(docs.filePath("next.html"));
        QVERIFY(next.open(QIODevice::WriteOnly));
        next.write("<html><body>second page</body></html>");
        next.close();

        Help help;
        auto* back = help.findChild<QPushButton*>("pushButton_2");
        auto* forward = help.findChild<QPushButton*>("pushButton");
        auto* browser = help.findChild<QTextBrowser*>("textBrowser");
        const QUrl start = QUrl::fromLocalFile(docs.filePath("index.html"));
        help.setSource(start.toString());
        // A fresh viewer has no history, so pushButton_2 and pushButton both start disabled.
        QVERIFY(!back->isEnabled());
        QVERIFY(!forward->isEnabled());

        // Setting the browser's source directly stands for following the link.
        browser->setSource(QUrl::fromLocalFile(docs.filePath("next.html")));
        QVERIFY(back->isEnabled());
        QVERIFY(browser->toPlainText().contains("second page"));
        back->click();
        QCOMPARE(browser->source(), start);
        QVERIFY(forward->isEnabled());
        forward->click();
        // After pushButton_3 the browser is back on the first source passed to setSource.
        help.findChild<QPushButton*>("pushButton_3")->click();
        QCOMPARE(browser->source(), start);
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
