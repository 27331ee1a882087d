#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The real program on a real (virtual) display, driven by key presses,
// against the modem simulator: the user's path from the connection dialog
// to a service in data mode.
class ServicesEndToEndTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir home;
    QProcess display;
    QProcess simulator;
    QString displayName;
    quint16 modemPort = 0;

    static QString tool(const QString& name)
    {
        const QString path = QStandardPaths::findExecutable(name);
        if (path.isEmpty())
            qWarning("%s is missing", qPrintable(name));
        return path;
    }

    static void stop(QProcess& p)
    {
        if (p.state() == QProcess::NotRunning)
            return;
        p.terminate();
        if (!p.waitForFinished(3000))
            p.kill();
        p.waitForFinished();
    }

    QStringList logLines(const QString& path) const
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromLatin1(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // Runs xdotool with `args`; true when it succeeded.
    bool xdotool(const QStringList& args, QString* output = nullptr)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", displayName);
        p.setProcessEnvironment(env);
        p.start(tool("xdotool"), args);
        if (!p.waitForFinished(10000))
            return false;
        if (output)
            *output = QString::fromLatin1(p.readAllStandardOutput()).trimmed();
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // A store whose history points at the simulator and the test service,
    // so that Return in the dialog opens exactly that.
    void seedHistory(const QString& config)
    {
        QSettings settings(config + "/Halvane/T4R OXA.conf", QSettings::IniFormat);
        settings.setValue("config_version", "1.1");
        settings.setValue("history/tcp/names", QStringList({ "127.0.0.1" }));
        settings.setValue("history/tcp/ports", QStringList({ QString::number(modemPort) }));
        settings.setValue("history/last_service", "Test service");
        settings.setValue("history/last_tab", 0);
    }

    void startProgram(QProcess& program, const QString& config, const QString& log)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", displayName);
        env.insert("XDG_CONFIG_HOME", config);
        program.setProcessEnvironment(env);
        program.start(QCoreApplication::applicationDirPath() + "/oxadesk", { "-l", log });
    }

    // The first window with `title` once it is there; empty when it does not come.
    QString windowOf(const QString& title)
    {
        QString found;
        if (!xdotool({ "search", "--sync", "--name", title }, &found))
            return QString();
        return found.section('\n', 0, 0);
    }

    // Presses `keys` in `window`, as a user at the keyboard would.
    bool press(const QString& window, const QString& keys)
    {
        return !window.isEmpty() && xdotool({ "windowfocus", "--sync", window }) && xdotool({ "key", keys });
    }

    bool logHas(const QString& log, const QString& part) { return !logLines(log).filter(part).isEmpty(); }

private slots:
    void initTestCase()
    {
        // The server picks a free display and tells its number, so parallel runs do not meet.
        display.start(tool("Xvfb"), { "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp" });
        QVERIFY2(display.waitForStarted(), "Xvfb does not start");
        QTRY_VERIFY_WITH_TIMEOUT(display.canReadLine(), 10000);
        displayName = ":" + QString::fromLatin1(display.readLine()).trimmed();

        simulator.start(qEnvironmentVariable("OXA_BIN_DIR") + "/modemsim", { "--listen", "127.0.0.1:0", "--nodes", "2" });
        QVERIFY2(simulator.waitForStarted(), "modemsim does not start");
        QTRY_VERIFY_WITH_TIMEOUT(simulator.canReadLine(), 5000);
        const QRegularExpressionMatch m
            = QRegularExpression("tcp 127\\.0\\.0\\.1:(\\d+)").match(QString::fromLatin1(simulator.readLine()));
        QVERIFY(m.hasMatch());
        modemPort = m.captured(1).toUShort();
    }

    void cleanupTestCase()
    {
        stop(simulator);
        stop(display);
    }

    void dialogToDataMode()
    {
        const QString config = home.filePath("config");
        seedHistory(config);
        const QString log = home.filePath("oxa.log");
        QProcess program;
        startProgram(program, config, log);
        QVERIFY(program.waitForStarted());

        QVERIFY(press(windowOf("New connection configuration"), "Return"));

        QTRY_VERIFY_WITH_TIMEOUT(logLines(log).filter("Service status:  \"Data mode\"").size() == 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(logHas(log, "Window title:  \"Test service (Modem #1)\""), 10000);
        QCOMPARE(program.state(), QProcess::Running);
        stop(program);
    }

    // Quitting with a service open brings it back at the next start without
    // the dialog; quitting with none open asks again at the next start.
    void lastLayoutComesBack()
    {
        const QString config = home.filePath("layout-config");
        const QString store = config + "/Halvane/T4R OXA.conf";
        seedHistory(config);

        const QString firstLog = home.filePath("first.log");
        QProcess first;
        startProgram(first, config, firstLog);
        QVERIFY(press(windowOf("New connection configuration"), "Return"));
        QTRY_VERIFY_WITH_TIMEOUT(logHas(firstLog, "Service status:  \"Data mode\""), 15000);
        QVERIFY(press(windowOf("T4R-OXA 1.2.3"), "ctrl+q"));
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitCode(), 0);
        {
            QSettings settings(store, QSettings::IniFormat);
            QCOMPARE(settings.value("__last_layout/services/size").toInt(), 1);
            QCOMPARE(settings.value("__last_layout/services/1/address").toString(),
                     "127.0.0.1:" + QString::number(modemPort));
        }

        const QString secondLog = home.filePath("second.log");
        QProcess second;
        startProgram(second, config, secondLog);
        QTRY_VERIFY_WITH_TIMEOUT(logHas(secondLog, "Service status:  \"Data mode\""), 15000);
        QVERIFY(logHas(secondLog, "Loading  \"__last_layout\""));
        QVERIFY(!logHas(secondLog, "Creating connection"));
        // Window > Close all, then quit.
        const QString mainWindow = windowOf("T4R-OXA 1.2.3");
        QVERIFY(press(mainWindow, "alt+w"));
        QVERIFY(press(mainWindow, "Return"));
        QTRY_VERIFY_WITH_TIMEOUT(logHas(secondLog, "ServiceWidget desctructor"), 5000);
        QVERIFY(press(mainWindow, "ctrl+q"));
        QVERIFY(second.waitForFinished(10000));
        QVERIFY(logHas(secondLog, "No loaded services"));
        QVERIFY(!QSettings(store, QSettings::IniFormat).childGroups().contains("__last_layout"));

        const QString thirdLog = home.filePath("third.log");
        QProcess third;
        startProgram(third, config, thirdLog);
        QVERIFY(!windowOf("New connection configuration").isEmpty());
        QVERIFY(logHas(thirdLog, "Creating connection"));
        stop(third);
    }
};

QTEST_GUILESS_MAIN(ServicesEndToEndTest)
#include "tst_services_endtoend.moc"
