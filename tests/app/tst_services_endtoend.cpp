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
        // The dialog remembers the simulator and the test service, so Return
        // opens exactly that.
        const QString config = home.filePath("config");
        {
            QSettings settings(config + "/Halvane/T4R OXA.conf", QSettings::IniFormat);
            settings.setValue("history/tcp/names", QStringList({ "127.0.0.1" }));
            settings.setValue("history/tcp/ports", QStringList({ QString::number(modemPort) }));
            settings.setValue("history/last_service", "Test service");
            settings.setValue("history/last_tab", 0);
        }
        const QString log = home.filePath("oxa.log");
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", displayName);
        env.insert("XDG_CONFIG_HOME", config);
        program.setProcessEnvironment(env);
        program.start(QCoreApplication::applicationDirPath() + "/oxadesk", { "-l", log });
        QVERIFY(program.waitForStarted());

        QString dialog;
        QVERIFY(xdotool({ "search", "--sync", "--name", "New connection configuration" }, &dialog));
        dialog = dialog.section('\n', 0, 0);
        QVERIFY(xdotool({ "windowfocus", "--sync", dialog }));
        QVERIFY(xdotool({ "key", "--window", dialog, "Return" }));

        QTRY_VERIFY_WITH_TIMEOUT(logLines(log).filter("Service status:  \"Data mode\"").size() == 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(logLines(log).filter("Window title:  \"Test service (Modem #1)\"").size() >= 1,
                                 10000);
        QCOMPARE(program.state(), QProcess::Running);
        stop(program);
    }
};

QTEST_GUILESS_MAIN(ServicesEndToEndTest)
#include "tst_services_endtoend.moc"
