#include "AbstractConnection.h"
#include "FailingLink.h"
#include "LoopLatency.h"
#include "Retrier.h"
#include "SSHConnection.h"

#include <QSignalSpy>
#include <QtTest>

// Shortens the SSH time-out so that the silent peer is given up and tried
// again within the measurement.
class ConnectionTestAccess
{
public:
    static void setConnectTimeout(SSHConnection& c, long seconds) { c.connectTimeoutSeconds = seconds; }
};

// While a transport fails and is retried every second, the windows keep
// answering: a 20 ms timer is never held up for long. The bound is loose, for
// a shared machine; bench_looplatency gives the figures.
class LoopLatencyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Many lines a second would measure the log, not the transports.
        QLoggingCategory::setFilterRules("oxa.connection.debug=false");
    }

    void staysResponsive_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<AbstractConnection::Failure>("failure");
        QTest::newRow("silent SSH peer") << int(FailingLink::SilentSshPeer) << AbstractConnection::Failure::TimedOut;
        QTest::newRow("refused TCP port") << int(FailingLink::RefusedTcp) << AbstractConnection::Failure::Refused;
        QTest::newRow("TCP port that never answers") << int(FailingLink::UnansweredTcp)
                                                     << AbstractConnection::Failure::TimedOut;
        QTest::newRow("serial device gone") << int(FailingLink::VanishedSerial)
                                            << AbstractConnection::Failure::DeviceGone;
    }
    void staysResponsive()
    {
        QFETCH(int, kind);
        QFETCH(AbstractConnection::Failure, failure);
        FailingLink failing;
        const QString problem = failing.start(FailingLink::Kind(kind));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        AbstractConnection& link = failing.connection();
        if (auto* ssh = qobject_cast<SSHConnection*>(&link))
            ConnectionTestAccess::setConnectTimeout(*ssh, 1);
        Retrier retrier(link);
        retrier.start();
        const LoopLatency latency = LoopLatency::measure(4500);
        qInfo("worst gap %lld ms, mean %.1f ms, %d attempts", latency.worstGapMs, latency.meanGapMs,
              retrier.attempts());
        QVERIFY2(latency.worstGapMs < 250, qPrintable(QString::number(latency.worstGapMs)));
        QVERIFY2(retrier.attempts() >= 2, qPrintable(QString::number(retrier.attempts())));
        QCOMPARE(link.lastFailure(), failure);
    }
};

QTEST_MAIN(LoopLatencyTest)
#include "tst_looplatency.moc"
