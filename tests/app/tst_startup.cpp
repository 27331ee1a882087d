#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// The program as a process: command line, debug log file and its line format.
class StartupTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir home;
    QString program() const { return qEnvironmentVariable("OXA_BIN_DIR") + "/oxadesk"; }

    void start(QProcess& p, const QStringList& args, const QString& platform = "offscreen",
               const QString& path = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", platform);
        env.insert("XDG_CONFIG_HOME", home.path());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home.path());
        p.start(path.isEmpty() ? program() : path, args);
        QVERIFY(p.waitForStarted());
    }

    // Runs the program until its log holds `runs` start-ups, then ends it.
    void runUntilInit(const QStringList& args, const QString& logFile, int runs)
    {
        QProcess p;
        start(p, args);
        QTRY_COMPARE_WITH_TIMEOUT(readLines(logFile).filter("MainWindow init").size(), runs, 10000);
        p.terminate();
        QVERIFY(p.waitForFinished());
    }

    static QStringList readLines(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromLatin1(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // A program that started normally is still running after a moment.
    void expectNormalStart(const QStringList& args)
    {
        QProcess p;
        start(p, args);
        QVERIFY(!p.waitForFinished(1500));
        p.terminate();
        QVERIFY(p.waitForFinished());
    }

private slots:
    void initTestCase() { QVERIFY(QFile::exists(program())); }

    void helpPrintsUsageAndExits()
    {
        QProcess p;
        start(p, { "-help" });
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        // On standard output, where a usage text is looked for and can be paged.
        const QString usage = QString::fromLatin1(p.readAllStandardOutput());
        QVERIFY2(usage.startsWith("Usage: oxadesk [-h] [-l logfile]\n"), qPrintable(usage));
        for (const char* option : { "\n  -h ", "\n  -l logfile ", "\n  --record[=DIR]\n", "\n  --version " })
            QVERIFY2(usage.contains(option), option);
        QCOMPARE(p.readAllStandardError(), QByteArray());
    }

    void otherCommandLinesStartNormally_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("-h with an argument") << QStringList({ "-h", "x" });
        QTest::newRow("-l without a file") << QStringList({ "-l" });
        QTest::newRow("unknown") << QStringList({ "whatever" });
    }
    void otherCommandLinesStartNormally()
    {
        QFETCH(QStringList, args);
        expectNormalStart(args);
        QVERIFY(!QFile::exists(home.filePath("t4r-oxa-debug.log")));
    }

    void logAppendsOneStartLinePerRun()
    {
        const QString log = home.filePath("oxa.log");
        {
            QFile f(log);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("earlier content\n");
        }
        runUntilInit({ "-l", log }, log, 1);
        runUntilInit({ "-log", log }, log, 2);

        const QStringList lines = readLines(log);
        QCOMPARE(lines.first(), QString("earlier content"));
        const QRegularExpression start("^\\d+ \\d\\d:\\d\\d:\\d\\d Debug: ==== Start log ====  $");
        QCOMPARE(lines.filter(start).size(), 2);
        const QRegularExpression init("^(\\d+) \\d\\d:\\d\\d:\\d\\d Debug: MainWindow init$");
        QCOMPARE(lines.filter(init).size(), 2);
        const QRegularExpression any("^\\d+ \\d\\d:\\d\\d:\\d\\d (Debug|Warning|Critical|Fatal): ");
        QCOMPARE(lines.filter(any).size(), lines.size() - 1);
    }

    // The toolkit gives up with a fatal message when its platform is missing;
    // that line must reach the file before the process aborts.
    void fatalLineIsWrittenBeforeAbort()
    {
        const QString log = home.filePath("fatal.log");
        QProcess p;
        start(p, { "-l", log }, "no-such-platform");
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        const QStringList fatal = readLines(log).filter(QRegularExpression("^\\d+ \\d\\d:\\d\\d:\\d\\d Fatal: "));
        QCOMPARE(fatal.size(), 1);
    }

    // Services come from the "services" folder only: without it, nothing
    // beside the program (its own file, its libraries) is tried as a plug-in.
    void withoutServicesFolderNothingIsLoaded()
    {
        QTemporaryDir appDir;
        const QString copy = appDir.filePath("oxadesk");
        QVERIFY(QFile::copy(program(), copy));
        const QString log = home.filePath("noservices.log");
        QProcess p;
        start(p, { "-l", log }, "offscreen", copy);
        // The connection dialog reads its parity table after the service list
        // was asked for.
        const QRegularExpression dialogBuilt("Debug: \"\\w+\" :  \"\\w\"$");
        QTRY_VERIFY_WITH_TIMEOUT(!readLines(log).filter(dialogBuilt).isEmpty(), 10000);
        p.terminate();
        QVERIFY(p.waitForFinished());
        const QStringList lines = readLines(log);
        QVERIFY(!lines.filter("Creating connection").isEmpty());
        QVERIFY2(lines.filter("Trying to load").isEmpty(), qPrintable(lines.filter("Trying to load").join('\n')));
    }

    void unwritableLogIsIgnored()
    {
        expectNormalStart({ "-l", home.filePath("no/such/folder/x.log") });
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
