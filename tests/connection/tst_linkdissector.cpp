/*
 * Checks the shipped Lua dissector by writing pcapng recordings and reading them back through
 * tshark. initTestCase() drives a Modem over a RecordingConnection and records each chunk sent or
 * received, in link order. It writes those chunks into one file between "opened" and "closed"
 * events, and itemsOfEachFrame() reads that file in three tshark modes. oddStreams() and
 * answerCutAnywhere() build sessions by hand through itemsOfSessions(), which folds each session's
 * frames into a single line for comparison.
 */
#include "Modem.h"
#include "ModemProtocol.h"
#include "ModemTestAccess.h"
#include "PcapngBlocks.h"
#include "RecordingConnection.h"
#include "Tshark.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// This is the base timestamp; every later block takes the next value, so frames keep their order.
constexpr qint64 start = 1765619999123456;

// Returns an empty path when the file cannot be opened or is written short; each folder holds one
// file of this name.
QString written(const QTemporaryDir& dir, const QByteArray& file)
{
    const QString path = dir.filePath("link.pcapng");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
        return QString();
    return path;
}

// Sessions of chunks, each marked "<" for received or ">" for sent, and what
// the dissector makes of each session: per field, the values of all its
// frames joined by "~", in the order kind|command|answer name|payload|message|data|expert.
QStringList itemsOfSessions(const QList<QByteArrayList>& sessions, QString& error)
{
    // Each session begins with an "opened" event. Each chunk's first character picks its direction
    // and is cut off before writing. time++ keeps every block's timestamp strictly rising.
    QByteArray file = PcapngBlocks::sectionHeader("oxadesk") + PcapngBlocks::interfaceBlock("recording", "by hand");
    qint64 time = start;
    for (const QByteArrayList& session : sessions) {
        file += PcapngBlocks::eventBlock(time++, "opened");
        for (const QByteArray& chunk : session)
            file += PcapngBlocks::packetBlocks(time++,
                                               chunk.startsWith('<') ? PcapngBlocks::Direction::Received
                                                                     : PcapngBlocks::Direction::Sent,
                                               chunk.mid(1));
    }
    // The folder lives until the function returns, so tshark reads the file before it is removed.
    QTemporaryDir dir;
    const QString path = written(dir, file);
    if (path.isEmpty()) {
        error = "cannot write " + dir.path();
        return {};
    }
    // frame.len comes first, so the event blocks can be told apart from packets. An empty list
    // from tshark leaves error set and yields no results.
    const QStringList frames = Tshark::fields(path,
                                              { "frame.len", "oxadesk.kind", "oxadesk.command", "oxadesk.answer",
                                                "oxadesk.payload", "oxadesk.message", "oxadesk.data",
                                                "_ws.expert.message" },
                                              { "-X", "lua_script:" OXA_LINK_DISSECTOR, "-E", "aggregator=~" }, error);
    QStringList results;
    QVector<QStringList> columns;
    // Each column's values are joined with "~" and the columns with "|". Nothing is added while no
    // session has begun, as at the first event.
    const auto endSession = [&] {
        QStringList joined;
        for (const QStringList& column : columns)
            joined << column.join('~');
        if (!columns.isEmpty())
            results << joined.join('|');
    };
    for (const QString& frame : frames) {
        const QStringList fields = frame.split('|');
        if (fields.first() == "0") { // the event that begins a session
            endSession();
            // One column per field after frame.len, so seven.
            columns = QVector<QStringList>(fields.size() - 1);
            continue;
        }
        // Empty fields are skipped, so a frame like "12|data||||||" adds only "data" to the kind
        // column. A later "answer" frame would turn that column into "data~answer". The bound
        // ignores frames before any event.
        for (int i = 1; i < fields.size() && i <= columns.size(); ++i)
            if (!fields.at(i).isEmpty())
                columns[i - 1] << fields.at(i);
    }
    // The last session has no event after it, so it is flushed here.
    endSession();
    return results;
}

} // namespace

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
    // Every chunk that crossed the link, in the order it did.
    QList<Chunk> chunks;
    RecordingConnection* connection = nullptr;
    QTemporaryDir dir;
    QString path;

    // Clearing the writes keeps the next call from recording them twice. It is called after each
    // driver step, so sent chunks fall between received ones as on the link.
    void takeWrites()
    {
        for (const QByteArray& bytes : connection->writes)
            chunks.append({ PcapngBlocks::Direction::Sent, bytes });
        connection->writes.clear();
    }

    // The chunk is recorded before it is fed, and any reply the driver writes is taken after it,
    // keeping the replies in order.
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
        // The expected list shows the commands the driver writes once this answer arrives.
        receive(ModemProtocol::answerLine("?AL", "1"));
        QCOMPARE(ModemTestAccess::mode(modem), int(Modem::DataMode));
        // The answer is cut inside its payload. The first frame shows 20 bytes held back:
        // "+++AT?S:18:ONLINE ST" is 3+2+2+1+2+1+9 bytes, and 18 is the length of "ONLINE STABLE
        // 1000".
        receive("+++AT?S:18:ONLINE ST");
        receive("ABLE 1000\r\n");
        // On the link the user's "+++" shows as stuffed "++-+", between data 61 and 62.
        QCOMPARE(modem.write("a+++b"), qint64(5));
        takeWrites();
        QVERIFY(modem.sendInstantMessage("hello"));
        takeWrites();
        // "x++" leaves 2 bytes pending, and "+++AT:4" leaves 7. The third chunk holds back 52:
        // "+++AT:42:" is 9 bytes, the RECVIM payload 42 and "\r" 1.
        receive("x++");
        receive("-+y+++AT:4");
        receive("2:RECVIM,2,3,1,ack,1000,-50,100,0.5,hi,there\r");
        receive("\nz");
        QCOMPARE(modem.readAll(), QByteArray("x+++yz"));
        QVERIFY(modem.sendBackEscSeq("?UPX", ""));
        takeWrites();
        // Switching mode is forced so the escape is sent, and the "OK" that follows must bring
        // command mode.
        ModemTestAccess::setMode(modem, Modem::SwitchingMode);
        ModemTestAccess::sendEscape(modem);
        takeWrites();
        receive("OK\r\n");
        QCOMPARE(ModemTestAccess::mode(modem), int(Modem::CommandMode));
        QVERIFY(modem.sendCommand("&V"));
        takeWrites();
        // Two answer lines split mid-word; "ba" stays pending (2 bytes) until "r\r\n".
        receive("foo\r\nba");
        receive("r\r\n");
        QVERIFY(modem.sendCommand("O"));
        takeWrites();

        // The "opened" event is at start, chunk i at start+1+i, and "closed" comes after the last
        // chunk.
        QByteArray file = PcapngBlocks::sectionHeader("oxadesk")
            + PcapngBlocks::interfaceBlock("recording", "a driver's session") + PcapngBlocks::eventBlock(start, "opened");
        for (int i = 0; i < chunks.size(); ++i)
            file += PcapngBlocks::packetBlocks(start + 1 + i, chunks.at(i).direction, chunks.at(i).bytes);
        file += PcapngBlocks::eventBlock(start + 1 + chunks.size(), "closed");
        path = written(dir, file);
        QVERIFY(!path.isEmpty());

    }

    // Read in one pass, and in two as the graphical tool does, where the
    // second shows what the first kept of each frame.
    void itemsOfEachFrame_data()
    {
        // "-2" asks for two passes; the expected frames are the same in every mode.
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
        // An empty list means tshark failed, with the reason in error.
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
        // The comparison is exact per frame, so an extra, missing or reordered frame fails.
        QCOMPARE(frames, expected);
    }

    // Streams the driver never writes or a modem garbles, read as the
    // driver's own scanner reads them: a broken answer line is marked and
    // dropped as the driver drops it, and what follows is read on.
    void oddStreams_data()
    {
        using ModemProtocol::answerLine;
        QTest::addColumn<QByteArrayList>("chunks"); // "<" received, ">" sent
        QTest::addColumn<QString>("items"); // kind|command|answer name|payload|message|data|expert

        // This is the expert message the dissector attaches to a broken answer line.
        const QString malformed = "Malformed answer line";
        QTest::newRow("line feed in the header") << QByteArrayList { "<+++AT?S\nab" }
                                                 << "answer~data||?S|||6162|" + malformed;
        // The name is cut at 64 "N"; the other 6 "N" and ":1:x\r\n" come out as data bytes in hex.
        QTest::newRow("name too long") << QByteArrayList { "<+++AT" + QByteArray(70, 'N') + ":1:x\r\n" }
                                       << "answer~data||" + QString(64, 'N') + "|||4e4e4e4e4e4e3a313a780d0a|" + malformed;
        QTest::newRow("length out of range") << QByteArrayList { "<+++AT?S:2000000:x\r\nab" }
                                             << "answer~data||?S|||780d0a6162|" + malformed;
        QTest::newRow("length not a number") << QByteArrayList { "<+++AT?S:abc:\r\nz" } << "answer~data||?S|||7a|";
        QTest::newRow("payload not followed by a line end") << QByteArrayList { "<+++AT?S:2:okX" }
                                                            << "answer||?S|ok|||" + malformed;
        QTest::newRow("line ends in the payload") << QByteArrayList { "<" + answerLine("?X", "a\r\nb") }
                                                  << "answer||?X|a\\r\\nb|||";
        QTest::newRow("four plus signs before an answer") << QByteArrayList { "<a++++AT?S:1:1\r\n" }
                                                          << "data~answer||?S|1||612b|";
        QTest::newRow("answer cut after its prefix and payload")
            << QByteArrayList { "<ab+", "<++AT?S:1:", "<7\r", "<\ncd" } << "data~answer~data||?S|7||6162~6364|";
        QTest::newRow("received instant message")
            << QByteArrayList { "<" + answerLine("", "RECVIM,2,3,1,ack,1000,-50,100,7,0.5,hi") }
            << "instant message|||RECVIM,2,3,1,ack,1000,-50,100,7,0.5,hi|hi||";
        QTest::newRow("received instant message, short form")
            << QByteArrayList { "<" + answerLine("", "RECVIM,2,3,1,noack,1000,-50,100,0.5,a,b") }
            << "instant message|||RECVIM,2,3,1,noack,1000,-50,100,0.5,a,b|a,b||";
        QTest::newRow("notification") << QByteArrayList { "<" + answerLine("", "RADDR,5") } << "answer|||RADDR,5|||";
        // The trailing "+" of "a+" is held back and joined to the next chunk, giving data 61 and
        // then 2b2b78.
        QTest::newRow("data held back across frames") << QByteArrayList { "<a+", "<+x" } << "data~data|||||61~2b2b78|";
        QTest::newRow("data ending in a plus before a sequence")
            << QByteArrayList { ">a+", ">+++AT?S\n" } << "data~data~command|?S||||61~2b|";
        QTest::newRow("escape after data ending in a plus")
            << QByteArrayList { ">a+", ">+++", ">AT&V\r" } << "data~data~escape~command|&V||||61~2b|";
        QTest::newRow("sequence written in two parts")
            << QByteArrayList { ">+++AT*SEND", ">IM,2,3,ack,hi\n" } << "instant message|*SENDIM,2,3,ack,hi|||hi||";
        QTest::newRow("command mode and back")
            << QByteArrayList { ">+++", "<OK\r\n", ">AT?AL\r", "<1\n", ">ATO\r", "<x+++AT?AL:1:1\r\n" }
            << "escape~answer~command~answer~command~data~answer|?AL~O|?AL|OK~1~1||78|";
    }
    void oddStreams()
    {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QString, items);
        QString error;
        // This is one session, so exactly one line is expected back.
        const QStringList sessions = itemsOfSessions({ chunks }, error);
        QVERIFY2(!sessions.isEmpty(), qPrintable(error));
        QCOMPARE(sessions, QStringList(items));
    }

    // An answer line comes out the same wherever the link cut it.
    void answerCutAnywhere()
    {
        const QByteArray stream = "ab" + ModemProtocol::answerLine("?S", "ONLINE STABLE 1000") + "cd";
        QList<QByteArrayList> sessions;
        // The cuts run from 2 to size-2, so "ab" always ends up whole in the first part and "cd"
        // whole in the second; each cut becomes its own session.
        for (int cut = 2; cut <= stream.size() - 2; ++cut)
            sessions.append({ "<" + stream.left(cut), "<" + stream.mid(cut) });
        QString error;
        const QStringList items = itemsOfSessions(sessions, error);
        QVERIFY2(!items.isEmpty(), qPrintable(error));
        // There is one line per session, so no cut may lose or merge a session.
        QCOMPARE(items.size(), sessions.size());
        for (int i = 0; i < items.size(); ++i)
            QCOMPARE(items.at(i), QString("data~answer~data||?S|ONLINE STABLE 1000||6162~6364|"));
    }
};

QTEST_GUILESS_MAIN(LinkDissectorTest)
#include "tst_linkdissector.moc"
