#include "BuildIdentity.h"
#include "SimulatorProcess.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

// --version of every program: it names the build the About box names, and
// only prints it (no window, no simulator, no link).
class VersionsTest : public QObject
{
    Q_OBJECT

private slots:
    void printsTheBuildIdentity_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("oxadesk") << "oxadesk";
        QTest::newRow("modemsim") << "modemsim";
        QTest::newRow("modemcat") << "modemcat";
        QTest::newRow("modembridge") << "modembridge";
    }
    void printsTheBuildIdentity()
    {
        QFETCH(QString, program);
        QProcess p;
        // No display at all: printing the version must not need one.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("QT_QPA_PLATFORM", "no-such-platform");
        p.setProcessEnvironment(env);
        p.start(SimulatorProcess::program(program), { "--version" });
        QVERIFY2(p.waitForFinished(10000), qPrintable(p.errorString()));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);

        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(out, BuildIdentity::versionText(program));
        const QRegularExpression shape(
            "^" + program + " \\d+\\.\\d+\\.\\d+\\n"
            "Build info: [A-Z][a-z]{2} [ \\d]\\d \\d{4} \\d\\d:\\d\\d:\\d\\d \\(.+\\)\\n$");
        QVERIFY2(shape.match(out).hasMatch(), qPrintable(out));
        QCOMPARE(p.readAllStandardError(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(VersionsTest)
#include "tst_versions.moc"
