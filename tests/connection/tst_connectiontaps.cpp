#include "MockConnection.h"
#include "PtyPair.h"
#include "SerialConnection.h"
#include "TcpConnection.h"
#include "TcpListenConnection.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// One transport linked to a real peer: what the peer sends must come out of
// received(), what the link writes must reach the peer and come out of sent().
struct Link
{
    std::unique_ptr<AbstractConnection> connection;
    std::function<void(const QByteArray&)> peerSends;
    std::function<QByteArray()> peerGot;
    // Kept alive for the link's life.
    std::unique_ptr<PtyPair> line;
    std::unique_ptr<QTcpServer> server;
    std::unique_ptr<QIODevice> peer;
    QByteArray got;
};

quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// A peer device whose every byte is gathered into link.got.
void attachPeer(Link& link, QIODevice* device)
{
    link.peer.reset(device);
    link.peerSends = [device](const QByteArray& bytes) { device->write(bytes); };
    QObject::connect(device, &QIODevice::readyRead, [&link, device] { link.got += device->readAll(); });
    link.peerGot = [&link] { return link.got; };
}

// Opens a link of `transport`; a message in `failure` when the peer is missing.
std::unique_ptr<Link> openLink(const QString& transport, QString& failure)
{
    std::unique_ptr<Link> link(new Link);
    if (transport == "tcp") {
        link->server.reset(new QTcpServer);
        if (!link->server->listen(QHostAddress::LocalHost, 0))
            return failure = "no listening socket", nullptr;
        link->connection.reset(new TcpConnection(QString("127.0.0.1:%1").arg(link->server->serverPort())));
        QSignalSpy up(link->connection.get(), &AbstractConnection::connected);
        link->connection->open();
        if (!link->server->waitForNewConnection(2000) || !(up.count() || up.wait(2000)))
            return failure = "the client link did not come up", nullptr;
        attachPeer(*link, link->server->nextPendingConnection());
        link->peer->setParent(nullptr);
    } else if (transport == "tcpl") {
        const quint16 port = freePort();
        link->connection.reset(new TcpListenConnection(QString("127.0.0.1:%1").arg(port)));
        if (!link->connection->open())
            return failure = "the listener did not open", nullptr;
        QSignalSpy up(link->connection.get(), &AbstractConnection::connected);
        auto* client = new QTcpSocket;
        client->connectToHost(QHostAddress::LocalHost, port);
        attachPeer(*link, client);
        if (!client->waitForConnected(2000) || !up.wait(2000))
            return failure = "no client reached the listener", nullptr;
    } else if (transport == "serial") {
        link->line.reset(new PtyPair);
        if (!link->line->start())
            return failure = "socat could not make a pseudo-terminal pair", nullptr;
        auto* port = new QSerialPort(link->line->b());
        if (!port->open(QIODevice::ReadWrite))
            return delete port, failure = "the peer end did not open", nullptr;
        attachPeer(*link, port);
        link->connection.reset(new SerialConnection(link->line->a()));
        QSignalSpy up(link->connection.get(), &AbstractConnection::connected);
        link->connection->open();
        if (!(up.count() || up.wait(2000)))
            return failure = "the serial link did not come up", nullptr;
    } else {
        auto* mock = new MockConnection("m");
        link->connection.reset(mock);
        mock->open();
        link->peerSends = [mock](const QByteArray& bytes) { mock->receive(bytes); };
        // The mock's far end keeps nothing: only sent() can tell.
    }
    return link;
}

QByteArray joined(const QSignalSpy& spy)
{
    QByteArray all;
    for (const QList<QVariant>& args : spy) {
        const QByteArray chunk = args.at(0).toByteArray();
        // A tap never reports an empty chunk: it would be an empty record.
        if (chunk.isEmpty())
            return "<empty chunk>";
        all += chunk;
    }
    return all;
}

} // namespace

class ConnectionTapsTest : public QObject
{
    Q_OBJECT

private slots:
    // Every byte both ways, binary and line writes alike, shows up on the
    // taps exactly as the peer sent or got it; plain readAll() stays silent
    // (it is not the driver's way to read).
    void tapsSeeEveryByte_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::newRow("tcp client") << "tcp" << QByteArray("\n");
        QTest::newRow("tcp listener") << "tcpl" << QByteArray("\n");
        QTest::newRow("serial") << "serial" << QByteArray("\r");
        QTest::newRow("mock") << "mock" << QByteArray("\n");
    }
    void tapsSeeEveryByte()
    {
        QFETCH(QString, transport);
        QFETCH(QByteArray, lineEnd);
        QString failure;
        std::unique_ptr<Link> link = openLink(transport, failure);
        QVERIFY2(link, qPrintable(failure));
        AbstractConnection& c = *link->connection;
        QSignalSpy received(&c, &AbstractConnection::received);
        QSignalSpy sent(&c, &AbstractConnection::sent);

        QByteArray expectedOut;
        const QByteArray binary("\x00\xff+++\r\n", 7);
        QCOMPARE(c.write(binary), qint64(binary.size()));
        expectedOut += binary;
        QCOMPARE(c.writeLine("AT"), qint64(3));
        expectedOut += "AT" + lineEnd;
        QCOMPARE(joined(sent), expectedOut);
        if (link->peerGot)
            QTRY_COMPARE(link->peerGot(), expectedOut);

        const QByteArray inbound("\x00+++ATZ\r\n\x80", 10);
        QByteArray taken;
        connect(&c, &AbstractConnection::readyRead, [&] { taken += c.takeReceived(); });
        link->peerSends(inbound);
        QTRY_COMPARE(taken, inbound);
        QCOMPARE(joined(received), inbound);

        // Nothing waiting: no empty chunk.
        QCOMPARE(c.takeReceived(), QByteArray());
        const int before = received.count();
        QCOMPARE(joined(received), inbound);
        QCOMPARE(received.count(), before);
    }

    // Only what the transport took is reported; a failed write reports nothing.
    void partialWriteShowsWhatWasTaken_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("line");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("write, all taken") << 100 << false << QByteArray("hello");
        QTest::newRow("write, part taken") << 2 << false << QByteArray("he");
        QTest::newRow("line, part taken") << 4 << true << QByteArray("hell");
        QTest::newRow("line, all taken") << 100 << true << QByteArray("hello\n");
        QTest::newRow("nothing taken") << 0 << false << QByteArray();
    }
    void partialWriteShowsWhatWasTaken()
    {
        QFETCH(int, limit);
        QFETCH(bool, line);
        QFETCH(QByteArray, shown);
        MockConnection c("m");
        c.setWriteLimit(limit);
        QSignalSpy sent(&c, &AbstractConnection::sent);
        const qint64 n = line ? c.writeLine("hello") : c.write("hello");
        QCOMPARE(n, qint64(shown.size()));
        QCOMPARE(sent.count(), shown.isEmpty() ? 0 : 1);
        QCOMPARE(joined(sent), shown);
    }
};

QTEST_GUILESS_MAIN(ConnectionTapsTest)
#include "tst_connectiontaps.moc"
