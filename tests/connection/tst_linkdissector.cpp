#include "Modem.h"
#include "ModemProtocol.h"
#include "ModemTestAccess.h"
#include "PcapngBlocks.h"
#include "RecordingConnection.h"
#include "Tshark.h"

#include <QTemporaryDir>
#include <QtTest>

// The dissector we ship for standard packet tools, on a session whose bytes
// the driver itself wrote: commands, answers, instant messages, the escape,
// command mode and stuffed user data, with answers cut across chunks at odd
// places as a link delivers them.
class LinkDissectorTest : public QObject
{
    Q_OBJECT

    struct Chunk {
        PcapngBlocks::Direction direction;
        QByteArray bytes;
    };
    QList<Chunk> chunks;
    RecordingConnection* connection = nullptr;
    QTemporaryDir dir;
    QString path;

    void takeWrites()
    {
        for (const QByteArray& bytes : connection->writes)
            chunks.append({ PcapngBlocks::Direction::Sent, bytes });
        connection->writes.clear();
    }

    void receive(const QByteArray& bytes)
    {
        chunks.append({ PcapngBlocks::Direction::Received, bytes });
        connection->feed(bytes);
        takeWrites();
    }

private slots:
    void initTestCase()
    {
        connection = new RecordingConnection;
        Modem modem(connection);
        QVERIFY(modem.open());
        takeWrites();
        receive(ModemProtocol::answerLine("?AL", "1"));
        QCOMPARE(ModemTestAccess::mode(modem), int(Modem::DataMode));
        receive("+++AT?S:18:ONLINE ST");
        receive("ABLE 1000\r\n");
        QCOMPARE(modem.write("a+++b"), qint64(5));
        takeWrites();
        QVERIFY(modem.sendInstantMessage("hello"));
        takeWrites();
        receive("x++");
        receive("-+y+++AT:4");
        receive("2:RECVIM,2,3,1,ack,1000,-50,100,0.5,hi,there\r");
        receive("\nz");
        QCOMPARE(modem.readAll(), QByteArray("x+++yz"));
        QVERIFY(modem.sendBackEscSeq("?UPX", ""));
        takeWrites();
        ModemTestAccess::setMode(modem, Modem::SwitchingMode);
        ModemTestAccess::sendEscape(modem);
        takeWrites();
        receive("OK\r\n");
        QCOMPARE(ModemTestAccess::mode(modem), int(Modem::CommandMode));
        QVERIFY(modem.sendCommand("&V"));
        takeWrites();
        receive("foo\r\nba");
        receive("r\r\n");
        QVERIFY(modem.sendCommand("O"));
        takeWrites();

        constexpr qint64 start = 1765619999123456;
        QByteArray file = PcapngBlocks::sectionHeader("oxadesk")
            + PcapngBlocks::interfaceBlock("recording", "a driver's session") + PcapngBlocks::eventBlock(start, "opened");
        for (int i = 0; i < chunks.size(); ++i)
            file += PcapngBlocks::packetBlocks(start + 1 + i, chunks.at(i).direction, chunks.at(i).bytes);
        file += PcapngBlocks::eventBlock(start + 1 + chunks.size(), "closed");
        path = dir.filePath("session.pcapng");
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(file), qint64(file.size()));
        out.close();

    }

    // Read in one pass, and in two as the graphical tool does, where the
    // second shows what the first kept of each frame.
    void itemsOfEachFrame_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("one pass") << QStringList();
        QTest::newRow("two passes") << QStringList({ "-2" });
        // With a filter the first of two passes runs the dissectors too.
        QTest::newRow("two passes, filtered") << QStringList({ "-2", "-R", "frame" });
    }
    void itemsOfEachFrame()
    {
        QFETCH(QStringList, arguments);
        QString error;
        const QStringList frames = Tshark::fields(
            path,
            { "oxadesk.kind", "oxadesk.command", "oxadesk.answer", "oxadesk.payload", "oxadesk.message",
              "oxadesk.stuffed", "oxadesk.user", "oxadesk.data", "oxadesk.pending" },
            arguments + QStringList({ "-X", "lua_script:" OXA_LINK_DISSECTOR, "-E", "aggregator=~" }), error);
        QVERIFY2(!frames.isEmpty(), qPrintable(error));
        // kind|command|answer name|payload|message|stuffed|user data of the run|data|bytes left for later
        const QStringList expected = {
            "||||||||", // opened
            "command|?AL|||||||",
            "answer||?AL|1|||||",
            "command|Z2|||||||",
            "command|?AR|||||||",
            "command|?ZL|||||||",
            "command|?S|||||||",
            "command|?ZS|||||||",
            "command|?ZE0|||||||",
            "command|?CA|||||||",
            "||||||||20", // the "?S" answer, cut
            "answer||?S|ONLINE STABLE 1000|||||",
            "data~stuffed~data|||||++-+|+++|61~62|", // a+++b
            "instant message|*SENDIM,5,0,ack,hello|||hello||||",
            "data|||||||78|2", // x, then "++" that may start an answer
            "stuffed~data|||||++-+|+++|79|7", // y, then an answer begins
            "||||||||52",
            "instant message~data|||RECVIM,2,3,1,ack,1000,-50,100,0.5,hi,there|hi,there|||7a|",
            "command|?UPX|||||||",
            "escape||||||||",
            "answer|||OK|||||",
            "command|&V|||||||",
            "answer|||foo|||||2",
            "answer|||bar|||||",
            "command|O|||||||",
            "||||||||", // closed
        };
        QCOMPARE(frames, expected);
    }
};

QTEST_GUILESS_MAIN(LinkDissectorTest)
#include "tst_linkdissector.moc"
