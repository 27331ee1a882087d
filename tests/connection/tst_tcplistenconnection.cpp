#include "MessageLog.h"
#include "TcpListenConnection.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

namespace {

// A port nobody listens on right now.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::AnyIPv4, 0) ? probe.serverPort() : 0;
}

// A peer client connected to the listener; empty when the listener never
// reported it.
std::unique_ptr<QTcpSocket> connectClient(TcpListenConnection& c, quint16 port,
                                          const QString& host = "127.0.0.1")
{
    QSignalSpy up(&c, SIGNAL(connected()));
    std::unique_ptr<QTcpSocket> peer(new QTcpSocket);
    peer->connectToHost(host, port);
    if (!peer->waitForConnected(2000) || !up.wait(2000))
        return nullptr;
    return peer;
}

bool waitForBytes(QTcpSocket& peer, qint64 count)
{
    QElapsedTimer t;
    t.start();
    while (peer.bytesAvailable() < count && t.elapsed() < 2000)
        peer.waitForReadyRead(100);
    return peer.bytesAvailable() >= count;
}

} // namespace

class TcpListenConnectionTest : public QObject
{
    Q_OBJECT

private slots:
    void wrongAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("port only") << "9800";
        QTest::newRow("three fields") << "a:b:9800";
        QTest::newRow("empty") << "";
        QTest::newRow("port above 65535") << "0.0.0.0:70000";
        QTest::newRow("port not a number") << "0.0.0.0:abc";
        QTest::newRow("port 0") << "0.0.0.0:0";
        QTest::newRow("negative port") << "0.0.0.0:-1";
        QTest::newRow("no port number") << "0.0.0.0:";
    }
    void wrongAddress()
    {
        QFETCH(QString, address);
        TcpListenConnection c(address);
        QSignalSpy errors(&c, SIGNAL(error(QString)));
        QVERIFY(!c.open());
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QString("Wrong address"));
    }

    // Whatever the address part says, the port is served on every local
    // IPv4 address: 127.0.0.2 reaches it as well as 127.0.0.1.
    void listensOnAllLocalAddresses_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("clientHost");
        QTest::newRow("any, via 127.0.0.1") << "0.0.0.0" << "127.0.0.1";
        QTest::newRow("foreign ip, via 127.0.0.1") << "10.1.2.3" << "127.0.0.1";
        QTest::newRow("foreign ip, via 127.0.0.2") << "10.1.2.3" << "127.0.0.2";
        QTest::newRow("empty ip, via 127.0.0.2") << "" << "127.0.0.2";
    }
    void listensOnAllLocalAddresses()
    {
        QFETCH(QString, ip);
        QFETCH(QString, clientHost);
        MessageLog log;
        const quint16 port = freePort();
        const QString address = QString("%1:%2").arg(ip).arg(port);
        TcpListenConnection c(address);
        QCOMPARE(c.interfaceName(), QString("tcpl"));
        QSignalSpy statuses(&c, SIGNAL(status(QString)));
        QVERIFY(c.open());
        QVERIFY(log.all().contains("TcpListenConnection::open(): ignore IP, use only port"));
        QVERIFY(!c.isConnected());
        QCOMPARE(statuses.count(), 0);
        QVERIFY(connectClient(c, port, clientHost));
        QVERIFY(c.isConnected());
        QCOMPARE(statuses.count(), 1);
        QCOMPARE(statuses.at(0).at(0).toString(), "Connected to " + address);
    }

    void bytesBothWaysWithSignatureMessages()
    {
        MessageLog log;
        const quint16 port = freePort();
        TcpListenConnection c(QString("0.0.0.0:%1").arg(port));
        QVERIFY(c.open());
        auto peer = connectClient(c, port);
        QVERIFY(peer);
        QVERIFY(log.all().contains("void TcpListenConnection::newConnectionSlot()"));

        QSignalSpy written(&c, &AbstractConnection::bytesWritten);
        QCOMPARE(c.writeLine("AT"), qint64(3));
        QVERIFY(waitForBytes(*peer, 3));
        QCOMPARE(peer->readAll(), QByteArray("AT\n"));
        QTRY_VERIFY(written.count() >= 1);

        QSignalSpy ready(&c, SIGNAL(readyRead()));
        QSignalSpy activated(&c, SIGNAL(activated()));
        peer->write(QByteArray("\x00\xff+", 3));
        QVERIFY(ready.wait(2000));
        QCOMPARE(activated.count(), 1);
        QCOMPARE(c.bytesAvailable(), qint64(3));
        QCOMPARE(c.readAll(), QByteArray("\x00\xff+", 3));

        const QStringList signatures = {
            "virtual qint64 TcpListenConnection::writeNative(const QByteArray&)",
            "virtual QByteArray TcpListenConnection::readAll()",
            "virtual qint64 TcpListenConnection::bytesAvailable()",
        };
        for (const QString& s : signatures)
            QVERIFY2(log.all().contains(s), qPrintable(s));
    }

    // A client that goes away leaves the link up and the port listening: the
    // next client brings a second connected() with no disconnected() between,
    // and meanwhile writes are dropped as if sent.
    void clientLeavesAndComesBack()
    {
        const quint16 port = freePort();
        const QString address = QString("0.0.0.0:%1").arg(port);
        TcpListenConnection c(address);
        QSignalSpy connected(&c, SIGNAL(connected()));
        QSignalSpy disconnected(&c, SIGNAL(disconnected()));
        QSignalSpy statuses(&c, SIGNAL(status(QString)));
        QVERIFY(c.open());
        auto first = connectClient(c, port);
        QVERIFY(first);

        MessageLog log;
        first->disconnectFromHost();
        QTRY_VERIFY(log.all().contains("void TcpListenConnection::disconnectClientSlot()"));
        QVERIFY(c.isConnected());

        QSignalSpy errors(&c, SIGNAL(error(QString)));
        QSignalSpy written(&c, &AbstractConnection::bytesWritten);
        QCOMPARE(c.write(QByteArray(5000, 'x')), qint64(5000));
        QCOMPARE(c.writeLine("AT"), qint64(3));
        QCOMPARE(errors.count(), 0);
        QCOMPARE(written.count(), 0);
        QCOMPARE(c.readAll(), QByteArray());
        QCOMPARE(c.bytesAvailable(), qint64(0));
        QVERIFY(c.waitForReadyRead(10));

        auto second = connectClient(c, port);
        QVERIFY(second);
        QCOMPARE(connected.count(), 2);
        QCOMPARE(disconnected.count(), 0);
        QCOMPARE(statuses.count(), 2);
        QCOMPARE(statuses.at(1).at(0).toString(), "Connected to " + address);
        c.write("hi");
        QVERIFY(waitForBytes(*second, 2));
        QCOMPARE(second->readAll(), QByteArray("hi"));
    }

    // A newer client replaces the served one; when the replaced one goes away
    // later, the client being served must stay untouched.
    void replacedClientLeavingKeepsTheNewOne()
    {
        const quint16 port = freePort();
        TcpListenConnection c(QString("0.0.0.0:%1").arg(port));
        QVERIFY(c.open());
        auto replaced = connectClient(c, port);
        QVERIFY(replaced);
        auto served = connectClient(c, port);
        QVERIFY(served);

        c.write("to served");
        QVERIFY(waitForBytes(*served, 9));
        QCOMPARE(served->readAll(), QByteArray("to served"));
        QCOMPARE(replaced->bytesAvailable(), qint64(0));

        QSignalSpy ready(&c, SIGNAL(readyRead()));
        replaced->write("stale");
        replaced->disconnectFromHost();
        if (replaced->state() != QAbstractSocket::UnconnectedState)
            QVERIFY(replaced->waitForDisconnected(2000));
        served->write("fresh");
        QVERIFY(ready.wait(2000));
        QTest::qWait(50); // lets the replaced client's departure be handled too
        QCOMPARE(c.readAll(), QByteArray("fresh"));

        QSignalSpy servedGone(served.get(), SIGNAL(disconnected()));
        c.write("still here");
        QVERIFY(waitForBytes(*served, 10));
        QCOMPARE(served->readAll(), QByteArray("still here"));
        QCOMPARE(servedGone.count(), 0);
        QCOMPARE(served->state(), QAbstractSocket::ConnectedState);
    }

    void portInUseFailsQuietly()
    {
        QTcpServer occupant;
        QVERIFY(occupant.listen(QHostAddress::AnyIPv4, 0));
        MessageLog log;
        TcpListenConnection c(QString("0.0.0.0:%1").arg(occupant.serverPort()));
        QSignalSpy errors(&c, SIGNAL(error(QString)));
        QSignalSpy failed(&c, &AbstractConnection::connectionFailed);
        QVERIFY(!c.open());
        QCOMPARE(errors.count(), 0);
        QCOMPARE(failed.count(), 0);
        QVERIFY(log.containsPart("Unable to start the server: \""));
        QVERIFY(log.all().contains("Closing tcp server"));

        // Nothing of the failed attempt stays behind: once the port is free,
        // the same connection opens on it.
        const quint16 port = occupant.serverPort();
        occupant.close();
        QVERIFY(c.open());
        QVERIFY(connectClient(c, port));
    }

    // close() drops the client and releases the port, but does not run the
    // link-down sequence; a second open() must not leave a listener behind.
    void closeAndReopen()
    {
        const quint16 port = freePort();
        TcpListenConnection c(QString("0.0.0.0:%1").arg(port));
        QSignalSpy disconnected(&c, SIGNAL(disconnected()));
        QSignalSpy statuses(&c, SIGNAL(status(QString)));
        QVERIFY(c.open());
        QVERIFY(c.open());
        auto peer = connectClient(c, port);
        QVERIFY(peer);

        c.close();
        QVERIFY(peer->state() == QAbstractSocket::UnconnectedState || peer->waitForDisconnected(2000));
        QVERIFY(c.isConnected());
        QCOMPARE(disconnected.count(), 0);
        QCOMPARE(statuses.count(), 1);
        QCOMPARE(c.write("dropped"), qint64(7));

        QTcpServer probe;
        QVERIFY2(probe.listen(QHostAddress::AnyIPv4, port), "the port is still bound after close()");
        probe.close();
        QVERIFY(c.open());
        QVERIFY(connectClient(c, port));
    }

    void destructionWithClientEndsIt()
    {
        MessageLog log;
        const quint16 port = freePort();
        auto c = std::make_unique<TcpListenConnection>(QString("0.0.0.0:%1").arg(port));
        QVERIFY(c->open());
        auto peer = connectClient(*c, port);
        QVERIFY(peer);
        c.reset();
        QVERIFY(log.all().contains("TcpListenConnection destructor"));
        QVERIFY(peer->state() == QAbstractSocket::UnconnectedState || peer->waitForDisconnected(2000));
    }
};

QTEST_MAIN(TcpListenConnectionTest)
#include "tst_tcplistenconnection.moc"
