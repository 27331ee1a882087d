/*
 * Runs the real program as a separate process on a virtual display, with fresh home, config and
 * runtime folders. It quits the program with key presses, as a user would, and checks for a normal
 * exit with code 0 and empty standard error. One row only dismisses the connection dialog and
 * checks that the home folder stays empty. The other preloads a last layout of two services and
 * waits in the debug log for them to open.
 */
#include "VirtualDisplay.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// The program with every plug-in, started and quit as a user would: nothing on
// standard error (its debug log takes the program's own messages), and, when
// only the connection dialog was shown, nothing written below the home folder.
class QuietExitTest : public QObject
{
    Q_OBJECT

private:
    // Started once in initTestCase. It supplies the child environment, finds windows by title and
    // sends keys to them.
    VirtualDisplay display;

    // Returns empty when the file cannot be opened, so it can poll the log before the program has
    // created it.
    static QString text(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        const QString problem = display.start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void startAndQuit_data()
    {
        QTest::addColumn<bool>("everyService");
        QTest::newRow("connection dialog only") << false;
        QTest::newRow("every service open") << true;
    }
    void startAndQuit()
    {
        QFETCH(bool, everyService);
        QTemporaryDir dir;
        const QString home = dir.filePath("home");
        const QString config = dir.filePath("config");
        const QString runtime = dir.filePath("runtime");
        for (const QString& folder : { home, config, runtime })
            QVERIFY(QDir().mkpath(folder));
        // Qt warns on standard error when the runtime folder is not owner-only, and such a warning
        // would fail the final check.
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        if (everyService) {
            // Written under the XDG_CONFIG_HOME given to the child, so the program finds this
            // layout at start-up.
            QSettings store(config + "/Halvane/T4R OXA.conf", QSettings::IniFormat);
            store.setValue("config_version", "1.1");
            store.beginWriteArray("__last_layout/services");
            const QStringList names { "Modem configurator", "Data terminal" };
            for (int i = 0; i < names.size(); ++i) {
                store.setArrayIndex(i);
                store.setValue("name", names.at(i));
                store.setValue("interface", "mock");
                store.setValue("address", names.at(i));
                store.setValue("USBLTracking", i == 0);
                store.setValue("tracking", i == 0);
            }
            store.endArray();
        }

        const QString log = dir.filePath("oxa.log");
        QProcess program;
        QProcessEnvironment env = display.environment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", config);
        env.insert("XDG_RUNTIME_DIR", runtime);
        program.setProcessEnvironment(env);
        // "-l" sends the debug log to a file, which the test reads while the program runs.
        program.start(qEnvironmentVariable("OXA_BIN_DIR") + "/oxadesk", { "-l", log });
        QVERIFY(program.waitForStarted());
        const QString mainWindow = display.windowOf("T4R-OXA 1.2.3");
        if (everyService) {
            // Each service may take a while to open, so every expected log line gets up to 15
            // seconds.
            for (const char* opened : { "Window title:  \"Modem configurator USBL\"",
                                        "Window title:  \"Modem configurator Tracking\"",
                                        "Connected to Data terminal" })
                QTRY_VERIFY_WITH_TIMEOUT(text(log).contains(opened), 15000);
        } else {
            // Escape dismisses the connection dialog without choosing anything.
            QVERIFY(display.press(display.windowOf("New connection configuration"), "Escape"));
            QCOMPARE(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        }
        QVERIFY(display.press(mainWindow, "ctrl+q"));
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()), QString());
        QVERIFY(text(log).contains("MainWindow init"));
    }
};

// The test process shows no windows itself; the program under test draws on the virtual display.
QTEST_GUILESS_MAIN(QuietExitTest)
#include "tst_quietexit.moc"
