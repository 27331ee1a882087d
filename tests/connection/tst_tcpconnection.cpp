#include "FullBacklogServer.h"
#include "MessageLog.h"
#include "TcpConnection.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

// Reaches the inactivity bookkeeping, so the ten-second rule can be checked
// without waiting ten seconds.
class ConnectionTestAccess
{
public:
    static void ageActivity(AbstractConnection& c, qint64 ms) { c.lastActivity -= ms; }
    static void poll(AbstractConnection& c) { c.poll(); }
};

class TcpConnectionTest : public QObject
{
    Q_OBJECT

private:
    QTcpServer server;
    QString address() const { return QString("127.0.0.1:%1").arg(server.serverPort()); }

    // Opens `c` against the server and returns the peer socket.
    QTcpSocket* connectPeer(TcpConnection& c)
    {
        QSignalSpy up(&c, SIGNAL(connected()));
        if (!c.open())
            return nullptr;
        if (!server.waitForNewConnection(2000) || !(up.count() || up.wait(2000)))
            return nullptr;
        return server.nextPendingConnection();
    }

private slots:
    void initTestCase()
    {
        // Off by default; the write checks read it.
        QLoggingCategory::setFilterRules("oxa.connection.trace.debug=true");
        QVERIFY(server.listen(QHostAddress::LocalHost));
    }

    void wrongAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("no port") << "localhost";
        QTest::newRow("ipv6 literal") << "::1:9200";
        QTest::newRow("three fields") << "a:1:2";
        QTest::newRow("empty") << "";
        QTest::newRow("port above 65535") << "127.0.0.1:70000";
        QTest::newRow("port not a number") << "127.0.0.1:abc";
        QTest::newRow("port 0") << "127.0.0.1:0";
        QTest::newRow("negative port") << "127.0.0.1:-1";
        QTest::newRow("signed port") << "127.0.0.1:+9200";
        QTest::newRow("no port number") << "127.0.0.1:";
        QTest::newRow("no host") << ":9200";
        QTest::newRow("digits that are no IPv4 address") << "999.1.1.1:9200";
    }
    void wrongAddress()
    {
        QFETCH(QString, address);
        TcpConnection c(address);
        QSignalSpy errors(&c, SIGNAL(error(QString)));
        QVERIFY(!c.open());
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QString("Wrong address"));
        QCOMPARE(c.lastFailure(), AbstractConnection::Failure::InvalidAddress);
        QVERIFY(c.failureNeedsUser());
    }

    void interfaceNameAndLineEnd()
    {
        TcpConnection c(address());
        QCOMPARE(c.interfaceName(), QString("tcp"));
        QCOMPARE(c.address(), address());
    }

    void connectWriteLineAndStatusTexts()
    {
        MessageLog log;
        TcpConnection c(address());
        QSignalSpy statuses(&c, SIGNAL(status(QString)));
        QSignalSpy written(&c, &AbstractConnection::bytesWritten);
        QTcpSocket* peer = connectPeer(c);
        QVERIFY(peer);
        QVERIFY(c.isConnected());
        QCOMPARE(statuses.count(), 2);
        QCOMPARE(statuses.at(0).at(0).toString(), "Connecting to " + address());
        QCOMPARE(statuses.at(1).at(0).toString(), "Connected to " + address());

        QCOMPARE(c.writeLine("AT"), qint64(3));
        QVERIFY(log.all().contains("writeLine= \"41540a\""));
        QTRY_COMPARE(peer->bytesAvailable(), qint64(3));
        QCOMPARE(peer->readAll(), QByteArray("AT\n"));
        QVERIFY(written.count() >= 1);

        QSignalSpy ready(&c, SIGNAL(readyRead()));
        peer->write("\x00\xff+", 3);
        QVERIFY(ready.wait(2000));
        QCOMPARE(c.bytesAvailable(), qint64(3));
        QCOMPARE(c.readAll(), QByteArray("\x00\xff+", 3));
        QCOMPARE(c.bytesAvailable(), qint64(0));
    }

    // The link comes down after it was active: deactivated() first, then
    // disconnected(), and the status names the host only.
    void disconnectByPeerAndByClose_data()
    {
        QTest::addColumn<bool>("byPeer");
        QTest::newRow("peer") << true;
        QTest::newRow("close") << false;
    }
    void disconnectByPeerAndByClose()
    {
        QFETCH(bool, byPeer);
        TcpConnection c(address());
        QTcpSocket* peer = connectPeer(c);
        QVERIFY(peer);
        QSignalSpy ready(&c, SIGNAL(readyRead()));
        peer->write("x");
        QVERIFY(ready.wait(2000));
        QVERIFY(c.isActive());

        QStringList order;
        connect(&c, &AbstractConnection::deactivated, [&] { order << "deactivated"; });
        connect(&c, &AbstractConnection::disconnected, [&] { order << "disconnected"; });
        QSignalSpy statuses(&c, SIGNAL(status(QString)));
        if (byPeer)
            peer->disconnectFromHost();
        else
            c.close();
        QTRY_VERIFY(!c.isConnected());
        QCOMPARE(order, QStringList({ "deactivated", "disconnected" }));
        QCOMPARE(statuses.last().at(0).toString(), QString("Disconnected from 127.0.0.1"));
        delete peer;

        // The same socket serves the next open().
        QVERIFY(connectPeer(c));
        QVERIFY(c.isConnected());
    }

    void refusedPortGivesOneErrorPerOpen()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString addr = QString("127.0.0.1:%1").arg(closed.serverPort());
        closed.close();

        TcpConnection c(addr);
        QSignalSpy errors(&c, SIGNAL(error(QString)));
        QSignalSpy failed(&c, &AbstractConnection::connectionFailed);
        QVERIFY(c.open());
        // Closed and opened again before its check: the check of the first
        // open() goes with it, and the second is judged 2 s after it began.
        QTest::qWait(1000);
        c.close();
        QElapsedTimer sinceReopen;
        sinceReopen.start();
        QVERIFY(c.open());
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 3000);
        QVERIFY2(sinceReopen.elapsed() >= 1900, qPrintable(QString::number(sinceReopen.elapsed())));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), "Can't connect to " + addr);
        QTest::qWait(300);
        QCOMPARE(failed.count(), 1);
    }

    // Why a connect failed, in words the window can show, kept through the
    // next attempt until a link is up; none of these needs the user.
    void failureInWords_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("peer"); // 0 closed port, 1 port that never answers
        QTest::addColumn<AbstractConnection::Failure>("failure");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused") << "127.0.0.1" << 0 << AbstractConnection::Failure::Refused << "connection refused";
        QTest::newRow("no answer") << "127.0.0.1" << 1 << AbstractConnection::Failure::TimedOut << "timed out";
        // A name with an empty label: the resolver refuses it without asking
        // any name server, so nothing leaves the machine.
        QTest::newRow("unknown host") << "no-such..host" << 0 << AbstractConnection::Failure::HostNotFound
                                      << "host not found";
    }
    void failureInWords()
    {
        QFETCH(QString, host);
        QFETCH(int, peer);
        QFETCH(AbstractConnection::Failure, failure);
        QFETCH(QString, text);
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        quint16 port = closed.serverPort();
        closed.close();
        FullBacklogServer unanswered;
        if (peer == 1) {
            QVERIFY(unanswered.start());
            port = unanswered.port();
        }
        TcpConnection c(QString("%1:%2").arg(host).arg(port));
        QSignalSpy failed(&c, &AbstractConnection::connectionFailed);
        QVERIFY(c.open());
        QVERIFY(failed.wait(3000));
        QCOMPARE(c.lastFailure(), failure);
        QCOMPARE(c.failureText(), text);
        QVERIFY(!c.failureNeedsUser());
        c.close();
        QVERIFY(c.open());
        QCOMPARE(c.lastFailure(), failure);
        QVERIFY(failed.wait(3000));
        QCOMPARE(c.lastFailure(), failure);
    }

    // A link that is up and down again before the 2000 ms check still counts
    // as a failed connect for that open().
    void upAndDownWithinTimeoutFails()
    {
        TcpConnection c(address());
        QSignalSpy failed(&c, &AbstractConnection::connectionFailed);
        QTcpSocket* peer = connectPeer(c);
        QVERIFY(peer);
        peer->abort();
        QTRY_VERIFY(!c.isConnected());
        QVERIFY(failed.wait(3000));
        QCOMPARE(failed.count(), 1);
        delete peer;
    }

    // The driver may write (its poll) before the socket is connected: the
    // bytes wait for the link, which still comes up. Flushing a socket that
    // is still connecting used to make it give up, for good when the poll
    // kept coming at the same moment of every retry.
    void writeWhileConnectingStillConnects()
    {
        TcpConnection c(address());
        QSignalSpy up(&c, SIGNAL(connected()));
        QSignalSpy failed(&c, SIGNAL(connectionFailed()));
        QVERIFY(c.open());
        QCOMPARE(c.writeLine("AT"), qint64(3));
        QVERIFY(server.waitForNewConnection(2000));
        QTcpSocket* peer = server.nextPendingConnection();
        QVERIFY(up.count() || up.wait(2000));
        QTRY_COMPARE(peer->bytesAvailable(), qint64(3));
        QCOMPARE(peer->readAll(), QByteArray("AT\n"));
        QVERIFY(c.isConnected());
        QCOMPARE(failed.count(), 0);
        delete peer;
    }

    void writeWhileNotConnectedReportsError()
    {
        TcpConnection c(address());
        QSignalSpy errors(&c, SIGNAL(error(QString)));
        c.write("x");
        QVERIFY(errors.count() >= 1);
        QCOMPARE(errors.at(0).at(0).toString(), QString("Can't write: internal error"));
    }

    // Inactive on the first poll more than ten seconds after the last data,
    // active again with the next byte; never with polling switched off.
    void inactivity()
    {
        TcpConnection c(address());
        QTcpSocket* peer = connectPeer(c);
        QVERIFY(peer);
        QSignalSpy ready(&c, SIGNAL(readyRead()));
        QSignalSpy activated(&c, SIGNAL(activated()));
        QSignalSpy deactivated(&c, SIGNAL(deactivated()));
        peer->write("a");
        QVERIFY(ready.wait(2000));
        QCOMPARE(activated.count(), 1);

        ConnectionTestAccess::ageActivity(c, 9000);
        ConnectionTestAccess::poll(c);
        QCOMPARE(deactivated.count(), 0);

        c.setPollEnabled(false);
        ConnectionTestAccess::ageActivity(c, 5000);
        ConnectionTestAccess::poll(c);
        QCOMPARE(deactivated.count(), 0);

        c.setPollEnabled(true);
        ConnectionTestAccess::poll(c);
        QCOMPARE(deactivated.count(), 1);
        QVERIFY(!c.isActive());
        ConnectionTestAccess::poll(c);
        QCOMPARE(deactivated.count(), 1);

        peer->write("b");
        QVERIFY(ready.wait(2000));
        QCOMPARE(activated.count(), 2);
        peer->write("c");
        QVERIFY(ready.wait(2000));
        QCOMPARE(activated.count(), 2);
    }
};

QTEST_MAIN(TcpConnectionTest)
#include "tst_tcpconnection.moc"
