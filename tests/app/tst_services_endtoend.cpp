/*
 * Runs the whole program as a separate process on the bench's display, presses keys in windows
 * found by title, and judges the outcome only from the log file the program writes with "-l". One
 * bench, started once in initTestCase, serves both tests. Each test uses its own config and log
 * paths inside one temporary home. Each test must seed the history into its config before starting
 * the program, and must stop or quit it before returning.
 */
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "DesktopBench.h"

// The real program on a real (virtual) display, driven by key presses,
// against the modem simulator: the user's path from the connection dialog
// to a service in data mode.
class ServicesEndToEndTest : public QObject
{
    Q_OBJECT

private:
    // Shared temporary root for every config folder and log these tests create; it is removed when
    // the test object is destroyed.
    QTemporaryDir home;
    DesktopBench bench { QStringList { "--nodes", "2" } };

    // Rereads the whole log on each call, so the polling checks below see lines written since the
    // last poll; a log not yet created gives an empty list and the poll simply retries.
    QStringList logLines(const QString& path) const
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromLatin1(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // True when any line contains the text anywhere, because filter matches substrings.
    bool logHas(const QString& log, const QString& part) { return !logLines(log).filter(part).isEmpty(); }

private slots:
    void initTestCase()
    {
        // start() reports failure as a message, so an empty string means the bench is ready and
        // the message shows in the failure otherwise.
        QCOMPARE(bench.start(), QString());
    }

    void dialogToDataMode()
    {
        const QString config = home.filePath("config");
        bench.seedHistory(config);
        const QString log = home.filePath("oxa.log");
        QProcess program;
        // The log path follows "-l"; every later check reads that file.
        bench.startProgram(program, config, { "-l", log });
        QVERIFY(program.waitForStarted());

        // Return accepts the connection dialog as it opened, with the history seeded above.
        QVERIFY(bench.display.press(bench.display.windowOf("New connection configuration"), "Return"));

        // Exactly one data-mode line is required, so a service that reaches data mode twice within
        // the wait fails the test.
        QTRY_VERIFY_WITH_TIMEOUT(logLines(log).filter("Service status:  \"Data mode\"").size() == 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(logHas(log, "Window title:  \"Fake service (Modem #1)\""), 10000);
        // The program must still be running after reaching data mode.
        QCOMPARE(program.state(), QProcess::Running);
        VirtualDisplay::stop(program);
    }

    // Quitting with a service open brings it back at the next start without
    // the dialog; quitting with none open asks again at the next start.
    void lastLayoutComesBack()
    {
        const QString config = home.filePath("layout-config");
        const QString store = config + "/Halvane/T4R OXA.conf";
        bench.seedHistory(config);

        const QString firstLog = home.filePath("first.log");
        QProcess first;
        bench.startProgram(first, config, { "-l", firstLog });
        QVERIFY(bench.display.press(bench.display.windowOf("New connection configuration"), "Return"));
        QTRY_VERIFY_WITH_TIMEOUT(logHas(firstLog, "Service status:  \"Data mode\""), 15000);
        // Quitting through the shortcut is what writes the last layout checked below.
        QVERIFY(bench.display.press(bench.display.windowOf("T4R-OXA 1.2.3"), "ctrl+q"));
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitCode(), 0);
        {
            // Scoped so this reader is gone before the second run writes the same file.
            QSettings settings(store, QSettings::IniFormat);
            QCOMPARE(settings.value("__last_layout/services/size").toInt(), 1);
            QCOMPARE(settings.value("__last_layout/services/1/address").toString(),
                     "127.0.0.1:" + QString::number(bench.modemPort()));
        }

        const QString secondLog = home.filePath("second.log");
        QProcess second;
        bench.startProgram(second, config, { "-l", secondLog });
        QTRY_VERIFY_WITH_TIMEOUT(logHas(secondLog, "Service status:  \"Data mode\""), 15000);
        QVERIFY(logHas(secondLog, "Loading  \"__last_layout\""));
        // No "Creating connection" line means the dialog was skipped in favour of the restored
        // layout.
        QVERIFY(!logHas(secondLog, "Creating connection"));
        // Window > Close all, then quit.
        const QString mainWindow = bench.display.windowOf("T4R-OXA 1.2.3");
        QVERIFY(bench.display.press(mainWindow, "alt+w"));
        QVERIFY(bench.display.press(mainWindow, "Return"));
        // Waits for the service widget to be torn down before quitting, so the quit sees no open
        // service.
        QTRY_VERIFY_WITH_TIMEOUT(logHas(secondLog, "ServiceWidget desctructor"), 5000);
        QVERIFY(bench.display.press(mainWindow, "ctrl+q"));
        QVERIFY(second.waitForFinished(10000));
        QVERIFY(logHas(secondLog, "No loaded services"));
        // Quitting with nothing open removes the whole last-layout group.
        QVERIFY(!QSettings(store, QSettings::IniFormat).childGroups().contains("__last_layout"));

        const QString thirdLog = home.filePath("third.log");
        QProcess third;
        bench.startProgram(third, config, { "-l", thirdLog });
        // A non-empty window id means the connection dialog opened again.
        QVERIFY(!bench.display.windowOf("New connection configuration").isEmpty());
        QVERIFY(logHas(thirdLog, "Creating connection"));
        VirtualDisplay::stop(third);
    }
};

QTEST_GUILESS_MAIN(ServicesEndToEndTest)
#include "tst_services_endtoend.moc"
