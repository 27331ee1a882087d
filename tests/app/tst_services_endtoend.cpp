#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "VirtualDisplay.h"

// The real program on a real (virtual) display, driven by key presses,
// against the modem simulator: the user's path from the connection dialog
// to a service in data mode.
class ServicesEndToEndTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir home;
    VirtualDisplay display;
    QProcess simulator;
    quint16 modemPort = 0;

    QStringList logLines(const QString& path) const
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromLatin1(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // A store whose history points at the simulator and the test service,
    // so that Return in the dialog opens exactly that.
    void seedHistory(const QString& config)
    {
        QSettings settings(config + "/Halvane/T4R OXA.conf", QSettings::IniFormat);
        settings.setValue("config_version", "1.1");
        settings.setValue("history/tcp/names", QStringList({ "127.0.0.1" }));
        settings.setValue("history/tcp/ports", QStringList({ QString::number(modemPort) }));
        settings.setValue("history/last_service", "Fake service");
        settings.setValue("history/last_tab", 0);
    }

    void startProgram(QProcess& program, const QString& config, const QString& log)
    {
        QProcessEnvironment env = display.environment();
        env.insert("XDG_CONFIG_HOME", config);
        program.setProcessEnvironment(env);
        program.start(QCoreApplication::applicationDirPath() + "/oxadesk", { "-l", log });
    }

    bool logHas(const QString& log, const QString& part) { return !logLines(log).filter(part).isEmpty(); }

private slots:
    void initTestCase()
    {
        const QString problem = display.start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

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
        VirtualDisplay::stop(simulator);
    }

    void dialogToDataMode()
    {
        const QString config = home.filePath("config");
        seedHistory(config);
        const QString log = home.filePath("oxa.log");
        QProcess program;
        startProgram(program, config, log);
        QVERIFY(program.waitForStarted());

        QVERIFY(display.press(display.windowOf("New connection configuration"), "Return"));

        QTRY_VERIFY_WITH_TIMEOUT(logLines(log).filter("Service status:  \"Data mode\"").size() == 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(logHas(log, "Window title:  \"Fake service (Modem #1)\""), 10000);
        QCOMPARE(program.state(), QProcess::Running);
        VirtualDisplay::stop(program);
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
        QVERIFY(display.press(display.windowOf("New connection configuration"), "Return"));
        QTRY_VERIFY_WITH_TIMEOUT(logHas(firstLog, "Service status:  \"Data mode\""), 15000);
        QVERIFY(display.press(display.windowOf("T4R-OXA 1.2.3"), "ctrl+q"));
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
        const QString mainWindow = display.windowOf("T4R-OXA 1.2.3");
        QVERIFY(display.press(mainWindow, "alt+w"));
        QVERIFY(display.press(mainWindow, "Return"));
        QTRY_VERIFY_WITH_TIMEOUT(logHas(secondLog, "ServiceWidget desctructor"), 5000);
        QVERIFY(display.press(mainWindow, "ctrl+q"));
        QVERIFY(second.waitForFinished(10000));
        QVERIFY(logHas(secondLog, "No loaded services"));
        QVERIFY(!QSettings(store, QSettings::IniFormat).childGroups().contains("__last_layout"));

        const QString thirdLog = home.filePath("third.log");
        QProcess third;
        startProgram(third, config, thirdLog);
        QVERIFY(!display.windowOf("New connection configuration").isEmpty());
        QVERIFY(logHas(thirdLog, "Creating connection"));
        VirtualDisplay::stop(third);
    }
};

QTEST_GUILESS_MAIN(ServicesEndToEndTest)
#include "tst_services_endtoend.moc"
