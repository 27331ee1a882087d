/*
 * Exercises TcpListenConnection, which listens on an "ip:port" address, optionally followed by
 * ":single", and serves one modem client at a time. Each test opens a connection on a port found
 * free, connects real QTcpSocket clients to it, and watches its signals through QSignalSpy and its
 * trace lines through MessageLog. The signals checked include connected, disconnected, status,
 * error, readyRead, activated and bytesWritten. The tests cover address checks, which local
 * address is bound, data in both directions, clients that leave or compete, failure to bind, close
 * and reopen, and destruction.
 */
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
    // Port 0 lets the system choose a port. The probe server is destroyed on return, which
    // releases the port, so the caller gets a number that was free a moment ago; the result is 0
    // if listening failed.
    return probe.listen(QHostAddress::AnyIPv4, 0) ? probe.serverPort() : 0;
}

// A peer client connected to the listener; empty when the listener never
// reported it.
std::unique_ptr<QTcpSocket> connectClient(TcpListenConnection& c, quint16 port,
                                          const QString& host = "127.0.0.1")
{
    // The spy exists before the client connects, so a connected() emitted during the waits below
    // is still counted.
    QSignalSpy up(&c, SIGNAL(connected()));
    std::unique_ptr<QTcpSocket> peer(new QTcpSocket);
    peer->connectToHost(host, port);
    // Both steps must succeed: first the client-side handshake, then the listener's own
    // connected(). up.wait runs the event loop so the listener can accept the client; if either
    // step times out, the result is an empty pointer.
    if (!peer->waitForConnected(2000) || !up.wait(2000))
        return nullptr;
    return peer;
}

// Loops in 100 ms steps for up to about 2000 ms, because one readyRead may bring only part of the
// data. For example, writeLine("AT") must deliver all 3 bytes, "AT\n".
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
    // The rows cover the number of fields, a port within 1–65535, a numeric IP only (a host name
    // is refused), and a third field that may only be "single".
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
        QTest::newRow("host name") << "localhost:9800";
        QTest::newRow("unknown option") << "0.0.0.0:9800:many";
        QTest::newRow("four fields") << "0.0.0.0:9800:single:x";
    }
    void wrongAddress()
    {
        QFETCH(QString, address);
        TcpListenConnection c(address);
        QSignalSpy errors(&c, SIGNAL(error(QString)));
        // A refused address fails inside open() itself, with exactly one error signal.
        QVERIFY(!c.open());
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QString("Wrong address"));
        QCOMPARE(c.lastFailure(), AbstractConnection::Failure::InvalidAddress);
    }

    // A local address given is the only one listened on; an empty one, or
    // 0.0.0.0, takes every local IPv4 address. Until a peer comes the window
    // says where the modem is awaited.
    void localAddressBinds_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("clientHost");
        QTest::addColumn<bool>("reached");
        QTest::addColumn<QString>("shown");
        QTest::newRow("any, via 127.0.0.1") << "0.0.0.0" << "127.0.0.1" << true << "0.0.0.0";
        QTest::newRow("empty, via 127.0.0.2") << "" << "127.0.0.2" << true << "0.0.0.0";
        QTest::newRow("127.0.0.2, via 127.0.0.2") << "127.0.0.2" << "127.0.0.2" << true << "127.0.0.2";
        QTest::newRow("127.0.0.2, via 127.0.0.1") << "127.0.0.2" << "127.0.0.1" << false << "127.0.0.2";
    }
    void localAddressBinds()
    {
        QFETCH(QString, ip);
        QFETCH(QString, clientHost);
        QFETCH(bool, reached);
        QFETCH(QString, shown);
        const quint16 port = freePort();
        const QString address = QString("%1:%2").arg(ip).arg(port);
        TcpListenConnection c(address);
        QCOMPARE(c.interfaceName(), QString("tcpl"));
        QSignalSpy statuses(&c, SIGNAL(status(QString)));
        QVERIFY(c.open());
        QVERIFY(!c.isConnected());
        // Only the waiting status comes from open(); "Connected to" follows once a peer arrives.
        QCOMPARE(statuses.count(), 1);
        QCOMPARE(statuses.at(0).at(0).toString(), QString("Waiting for the modem on %1:%2").arg(shown).arg(port));

        QTcpSocket peer;
        // The client's own error signal is the only sign of a refused connect, since the listener
        // sees nothing.
        QSignalSpy refused(&peer, &QAbstractSocket::errorOccurred);
        QSignalSpy up(&c, &AbstractConnection::connected);
        peer.connectToHost(clientHost, port);
        if (!reached) {
            QVERIFY(refused.wait(2000));
            QCOMPARE(peer.error(), QAbstractSocket::ConnectionRefusedError);
            QCOMPARE(up.count(), 0);
            return;
        }
        QVERIFY(up.wait(2000));
        QVERIFY(c.isConnected());
        QCOMPARE(statuses.count(), 2);
        QCOMPARE(statuses.at(1).at(0).toString(), "Connected to " + address);
    }

    // An address this host does not have cannot be listened on; the attempt
    // says why without a message box.
    void foreignLocalAddressFails()
    {
        TcpListenConnection c(QString("192.0.2.1:%1").arg(freePort()));
        QSignalSpy errors(&c, SIGNAL(error(QString)));
        QVERIFY(!c.open());
        // Failing to bind raises no error signal. The cause goes to lastFailure as Other, with a
        // readable failureText instead.
        QCOMPARE(errors.count(), 0);
        QCOMPARE(c.lastFailure(), AbstractConnection::Failure::Other);
        QVERIFY(!c.failureText().isEmpty());
    }

    void bytesBothWaysWithSignatureMessages()
    {
        MessageLog log;
        const quint16 port = freePort();
        TcpListenConnection c(QString("0.0.0.0:%1").arg(port));
        QVERIFY(c.open());
        auto peer = connectClient(c, port);
        QVERIFY(peer);
        // The trace log records each handler by its full signature, so this line proves that a new
        // connection went through newConnectionSlot.
        QVERIFY(log.all().contains("void TcpListenConnection::newConnectionSlot()"));

        QSignalSpy written(&c, &AbstractConnection::bytesWritten);
        QCOMPARE(c.writeLine("AT"), qint64(3));
        QVERIFY(waitForBytes(*peer, 3));
        QCOMPARE(peer->readAll(), QByteArray("AT\n"));
        // QTRY is needed because bytesWritten arrives from the event loop after the socket
        // flushes.
        QTRY_VERIFY(written.count() >= 1);

        QSignalSpy ready(&c, SIGNAL(readyRead()));
        QSignalSpy activated(&c, SIGNAL(activated()));
        // A zero byte, a 0xff byte and '+' are sent with an explicit length, so the embedded zero
        // reaches the listener; the comparison shows binary data passes unchanged.
        peer->write(QByteArray("\x00\xff+", 3));
        QVERIFY(ready.wait(2000));
        // activated() fires once, on the first data after connecting.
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

        // The log is created only here, so the check below sees just the trace lines from the
        // client's departure.
        MessageLog log;
        first->disconnectFromHost();
        QTRY_VERIFY(log.all().contains("void TcpListenConnection::disconnectClientSlot()"));
        QVERIFY(c.isConnected());

        QSignalSpy errors(&c, SIGNAL(error(QString)));
        QSignalSpy written(&c, &AbstractConnection::bytesWritten);
        // With no client, writes still report their full length but raise no error and no
        // bytesWritten. Reads return nothing, and waitForReadyRead returns true at once instead of
        // blocking.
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
        QStringList said;
        for (const QList<QVariant>& args : statuses)
            said << args.at(0).toString();
        const QString waiting = "Waiting for the modem on " + address;
        // Each arrival and departure of a client changes the status text, while the link as a
        // whole stays up.
        QCOMPARE(said, QStringList({ waiting, "Connected to " + address, waiting, "Connected to " + address }));
        c.write("hi");
        QVERIFY(waitForBytes(*second, 2));
        QCOMPARE(second->readAll(), QByteArray("hi"));
    }

    // A second peer while one is served: by default it takes the link over,
    // with ":single" it is turned away. Either way the window says so, the
    // peer let go reads end-of-file, and writes reach only the served one.
    void secondPeer_data()
    {
        QTest::addColumn<bool>("single");
        QTest::newRow("replaces the first") << false;
        QTest::newRow("refused") << true;
    }
    void secondPeer()
    {
        QFETCH(bool, single);
        const quint16 port = freePort();
        TcpListenConnection c(QString("127.0.0.1:%1%2").arg(port).arg(single ? ":single" : ""));
        QVERIFY(c.open());
        auto first = connectClient(c, port);
        QVERIFY(first);
        QSignalSpy statuses(&c, &AbstractConnection::status);
        QSignalSpy up(&c, &AbstractConnection::connected);
        QTcpSocket second;
        second.connectToHost("127.0.0.1", port);
        QVERIFY(second.waitForConnected(2000));
        // Each peer is named by its client-side local port, which is how the listener reports it
        // in its status text.
        const QString firstName = QString("127.0.0.1:%1").arg(first->localPort());
        const QString secondName = QString("127.0.0.1:%1").arg(second.localPort());
        // The status comes only after the listener has handled the new socket, so the test polls
        // for it.
        QTRY_VERIFY(statuses.count() >= 1);

        QTcpSocket& served = single ? *first : second;
        QTcpSocket& letGo = single ? second : *first;
        QCOMPARE(statuses.last().at(0).toString(),
                 single ? "Refused a second modem connection from " + secondName + ": " + firstName + " is connected"
                        : "Modem connection from " + secondName + " replaced the one from " + firstName);
        // connected() fires again only when the new peer takes the link over; a refused peer adds
        // none.
        QCOMPARE(up.count(), single ? 0 : 1);
        QVERIFY(letGo.state() == QAbstractSocket::UnconnectedState || letGo.waitForDisconnected(2000));
        // RemoteHostClosedError shows that the listener closed that socket itself.
        QCOMPARE(letGo.error(), QAbstractSocket::RemoteHostClosedError);

        c.write("news");
        QVERIFY(waitForBytes(served, 4));
        QCOMPARE(served.readAll(), QByteArray("news"));
        QCOMPARE(letGo.readAll(), QByteArray());
        QCOMPARE(served.state(), QAbstractSocket::ConnectedState);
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
        // With no ":single" option, this second client replaces the first one.
        auto served = connectClient(c, port);
        QVERIFY(served);

        c.write("to served");
        QVERIFY(waitForBytes(*served, 9));
        QCOMPARE(served->readAll(), QByteArray("to served"));
        QCOMPARE(replaced->bytesAvailable(), qint64(0));

        QSignalSpy ready(&c, SIGNAL(readyRead()));
        // The replaced client writes and then leaves. Neither its data nor its departure may
        // affect the served client.
        replaced->write("stale");
        replaced->disconnectFromHost();
        if (replaced->state() != QAbstractSocket::UnconnectedState)
            QVERIFY(replaced->waitForDisconnected(2000));
        served->write("fresh");
        QVERIFY(ready.wait(2000));
        QTest::qWait(50); // lets the replaced client's departure be handled too
        // Only the served client's bytes reach readAll; "stale" from the replaced socket is never
        // delivered.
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
        // A port already in use makes open() fail without an error signal and without
        // connectionFailed; the cause appears only in the log.
        QVERIFY(!c.open());
        QCOMPARE(errors.count(), 0);
        QCOMPARE(failed.count(), 0);
        QVERIFY(log.containsPart("Unable to start the server: \""));
        QVERIFY(log.all().contains("Closing tcp server"));

        // Nothing of the failed attempt stays behind: once the port is free,
        // the same connection opens on it.
        const quint16 port = occupant.serverPort();
        occupant.close();
        // The same object binds again once the port is free, so the failed attempt left no server
        // or bound port behind.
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
        // Opening a second time rebinds the same port and emits a second waiting status.
        QVERIFY(c.open());
        auto peer = connectClient(c, port);
        QVERIFY(peer);

        c.close();
        QVERIFY(peer->state() == QAbstractSocket::UnconnectedState || peer->waitForDisconnected(2000));
        // After close() the connection still reports itself connected, and a write of 7 bytes is
        // dropped but still reported as 7.
        QVERIFY(c.isConnected());
        QCOMPARE(disconnected.count(), 0);
        QCOMPARE(statuses.count(), 3); // waiting twice, then connected
        QCOMPARE(c.write("dropped"), qint64(7));

        QTcpServer probe;
        // Binding the same port here succeeds only if close() released the listener.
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
        // Destroying the connection must close the accepted client as well, and the peer sees this
        // as a disconnect.
        c.reset();
        QVERIFY(log.all().contains("TcpListenConnection destructor"));
        QVERIFY(peer->state() == QAbstractSocket::UnconnectedState || peer->waitForDisconnected(2000));
    }
};

QTEST_MAIN(TcpListenConnectionTest)
#include "tst_tcplistenconnection.moc"
