/*
 * Checks MockConnection's observable contract: its interface name and address, how write() caps
 * and reports the bytes it swallows, what writeLine() and receive() put in the trace log that
 * MessageLog gathers, when readyRead and activated fire, and the status texts of open() and
 * close(). Each slot builds its own mock, so no state passes between cases; only the logging rule
 * set in initTestCase() is shared by all of them.
 */
#include "MessageLog.h"
#include "MockConnection.h"

#include <QSignalSpy>
#include <QtTest>

class MockConnectionTest : public QObject
{
    Q_OBJECT

private slots:
    // Off by default; the write checks read it.
    void initTestCase() { QLoggingCategory::setFilterRules("oxa.connection.trace.debug=true"); }

    void namedForRestoring()
    {
        MockConnection c("bench");
        QCOMPARE(c.interfaceName(), QString("mock"));
        QCOMPARE(c.address(), QString("bench"));
    }

    // Writes are swallowed and reported in pieces of at most the write limit.
    void writeReportsAtMostTheLimit_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("size");
        QTest::addColumn<qint64>("reported");
        // A limit of -1 leaves the mock at its default, which these rows show to be 1024 bytes: a
        // 3000-byte write reports 1024, a 10-byte write reports 10.
        QTest::newRow("default limit, large write") << -1 << 3000 << qint64(1024);
        QTest::newRow("default limit, exact") << -1 << 1024 << qint64(1024);
        QTest::newRow("default limit, small write") << -1 << 10 << qint64(10);
        QTest::newRow("limit 100") << 100 << 3000 << qint64(100);
        QTest::newRow("limit above size") << 5000 << 3000 << qint64(3000);
    }
    void writeReportsAtMostTheLimit()
    {
        QFETCH(int, limit);
        QFETCH(int, size);
        QFETCH(qint64, reported);
        MockConnection c("m");
        if (limit >= 0)
            c.setWriteLimit(limit);
        QSignalSpy written(&c, &AbstractConnection::bytesWritten);
        QCOMPARE(c.write(QByteArray(size, 'x')), reported);
        // Each write emits bytesWritten once, carrying the same count write() returned, even when
        // that count is below the size handed in.
        QCOMPARE(written.count(), 1);
        QCOMPARE(written.at(0).at(0).toLongLong(), reported);
    }

    void emptyWriteReportsNothing()
    {
        MockConnection c("m");
        QSignalSpy written(&c, &AbstractConnection::bytesWritten);
        QCOMPARE(c.write(QByteArray()), qint64(0));
        // Zero bytes produce no signal at all rather than a bytesWritten(0).
        QCOMPARE(written.count(), 0);
    }

    void writeLineLogsTextThenBytes()
    {
        MessageLog log;
        MockConnection c("m");
        // Three bytes: the text plus the line end that the hex form shows; the log holds the
        // quoted text first, then the bytes as hex.
        QCOMPARE(c.writeLine("AT"), qint64(3));
        QCOMPARE(log.all(), QStringList({ "writeLine= \"AT\"", "writeLine= \"41540a\"" }));
    }

    // Handed-in data is delivered once and does not count as activity; only
    // waitForReadyRead() makes the mock active.
    void receiveAndActivity()
    {
        MessageLog log;
        MockConnection c("m");
        QVERIFY(c.open());
        QSignalSpy ready(&c, SIGNAL(readyRead()));
        QSignalSpy activated(&c, SIGNAL(activated()));
        c.receive(QByteArray("\x01+\xff", 3));
        QVERIFY(log.all().contains("Recv= \"012bff\""));
        // Each receive() raises readyRead once; the second receive() appends, so readAll() returns
        // both pieces together and leaves the buffer empty.
        QCOMPARE(ready.count(), 1);
        QCOMPARE(c.bytesAvailable(), qint64(3));
        c.receive("A");
        QCOMPARE(c.readAll(), QByteArray("\x01+\xff" "A", 4));
        QCOMPARE(c.readAll(), QByteArray());
        QCOMPARE(c.bytesAvailable(), qint64(0));
        QCOMPARE(activated.count(), 0);
        QVERIFY(!c.isActive());

        QVERIFY(c.waitForReadyRead(0));
        QVERIFY(c.waitForReadyRead(0));
        // Both waits succeed and each raises readyRead, bringing it to 4, but activated fires only
        // on the first; the mock then stays active.
        QCOMPARE(activated.count(), 1);
        QVERIFY(c.isActive());
        QCOMPARE(ready.count(), 4);
    }

    void openAndCloseRunTheLinkSequences_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host");
        QTest::newRow("plain") << "bench" << "bench";
        QTest::newRow("host and port") << "10.0.0.7:9200" << "10.0.0.7";
        QTest::newRow("user, password, host, port") << "u:p@modem:22" << "modem";
    }
    void openAndCloseRunTheLinkSequences()
    {
        QFETCH(QString, address);
        QFETCH(QString, host);
        MockConnection c(address);
        QSignalSpy connected(&c, SIGNAL(connected()));
        QSignalSpy disconnected(&c, SIGNAL(disconnected()));
        QSignalSpy statuses(&c, SIGNAL(status(QString)));

        // Closing what was never opened still reports the link down.
        c.close();
        QCOMPARE(disconnected.count(), 1);
        // The status names only the host: user, password and port are stripped from the address,
        // as the data rows show.
        QCOMPARE(statuses.at(0).at(0).toString(), "Disconnected from " + host);

        QVERIFY(c.open());
        QVERIFY(c.waitForConnected(0));
        QVERIFY(c.isConnected());
        QCOMPARE(connected.count(), 1);
        // statuses.at(0) came from the first close(); the connect status follows it and, unlike
        // the disconnect text, carries the whole address.
        QCOMPARE(statuses.at(1).at(0).toString(), "Connected to " + address);
        c.close();
        QVERIFY(!c.isConnected());
        QCOMPARE(disconnected.count(), 2);
    }
};

QTEST_MAIN(MockConnectionTest)
#include "tst_mockconnection.moc"
