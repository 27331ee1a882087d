#include "Modem.h"
#include "SSHConnection.h"
#include "SimulatorProcess.h"
#include "SshServer.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The driver on a modem reached through an SSH login: the server runs a relay
// to a simulated modem whatever command the link starts with.
class SshModemTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir tmp;
    SshServer server;
    SimulatorProcess simulator { { "--nodes", "2" } };

private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        const QString home = tmp.path() + "/home";
        QVERIFY(QDir().mkpath(home));
        qputenv("HOME", QFile::encodeName(home));
        QVERIFY2(simulator.start(), "modemsim does not start");
        const QString problem = server.prepare(tmp.path());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QString startProblem = server.start("ed25519", "socat - TCP:" + simulator.tcpAddress(1));
        QVERIFY2(startProblem.isEmpty(), qPrintable(startProblem));
    }

    // Once logged in (from the event loop) the link counts as up, so the driver polls the modem's
    // status ("?X*" among it is asked only by the poll), not just the probe.
    void statusPollRunsOverSsh()
    {
        Modem modem(new SSHConnection(server.address()));
        QSignalSpy dataMode(&modem, &Modem::switchedToDataMode);
        QSignalSpy channelReports(&modem, &Modem::rmsAvailable);
        QVERIFY(modem.open());
        QTRY_VERIFY_WITH_TIMEOUT(modem.connection()->isConnected(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(dataMode.count(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!channelReports.isEmpty(), 5000);

        QSignalSpy down(modem.connection(), &AbstractConnection::disconnected);
        modem.close();
        QCOMPARE(down.count(), 1);
        QVERIFY(!modem.connection()->isConnected());
    }
};

QTEST_MAIN(SshModemTest)
#include "tst_sshmodem.moc"
