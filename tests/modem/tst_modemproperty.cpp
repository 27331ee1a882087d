#include "ModemTestAccess.h"
#include "PlusDestuffer.h"
#include "PlusStuffer.h"
#include "RecordedModem.h"

#include <QRandomGenerator>
#include <QtTest>

using ModemProtocol::answerLine;

namespace {
// The driver logs every chunk in hexadecimal; thousands of cases would
// drown the test output.
class DiscardedMessages
{
public:
    DiscardedMessages() { previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}); }
    ~DiscardedMessages() { qInstallMessageHandler(previous); }

private:
    QtMessageHandler previous;
};

quint32 seed()
{
    const QByteArray fromEnvironment = qgetenv("OXA_PROPERTY_SEED");
    return fromEnvironment.isEmpty() ? 20240611u : fromEnvironment.toUInt();
}

// User bytes with plenty of "+" runs and "-", and the bytes that frame
// answer lines.
QByteArray randomBytes(QRandomGenerator& random, int size)
{
    static const char alphabet[] = { '+', '+', '+', '+', '+', '-', '-', 'A', 'T', ':', '\r', '\n', 'x', '\0' };
    QByteArray data(size, Qt::Uninitialized);
    for (char& c : data)
        c = random.bounded(8) ? alphabet[random.bounded(int(sizeof alphabet))] : char(random.bounded(256));
    return data;
}

QList<QByteArray> randomCuts(QRandomGenerator& random, const QByteArray& data, int maxChunk)
{
    QList<QByteArray> chunks;
    for (int at = 0; at < data.size();) {
        const int size = random.bounded(1, maxChunk + 1);
        chunks << data.mid(at, size);
        at += size;
    }
    return chunks;
}

struct Answer
{
    QByteArray line;
    QString event;
};

// An answer line that leaves the data path alone, and the signal it must give.
Answer randomAnswer(QRandomGenerator& random)
{
    const int number = random.bounded(100000);
    const QByteArray n = QByteArray::number(number);
    switch (random.bounded(6)) {
    case 0:
        return { answerLine("?AL", n), QString("localAddressAvailable(%1)").arg(number) };
    case 1:
        return { answerLine("?T", n), QString("propagationTimeAvailable(%1)").arg(number) };
    case 2:
        return { answerLine("*SENDIM", number % 2 ? "OK" : "NO"),
                 QString("instantMessageSentStatus(%1)").arg(number % 2 ? "true" : "false") };
    case 3:
        return { answerLine("", "RADDR," + n), QString("remoteAddressAvailable(%1)").arg(number) };
    case 4:
        return { answerLine("?UP", n + ",2,0.5,-1,3"), QString("usblAvailable(%1,2,0.5,-1,3)").arg(number) };
    default: {
        // A message may hold anything, an answer line's framing included.
        const QByteArray text = randomBytes(random, random.bounded(0, 20));
        return { answerLine("", "RECVIM,1,2,3,ack,4,5,6,7,8," + text),
                 "instantMessageAvailable(" + QString::fromLatin1(text) + ")" };
    }
    }
}

const QStringList DecodedSignals { "localAddressAvailable", "propagationTimeAvailable", "instantMessageSentStatus",
                                   "remoteAddressAvailable", "usblAvailable", "instantMessageAvailable" };
} // namespace

class ModemPropertyTest : public QObject
{
    Q_OBJECT

private:
    RecordedModem* fixture = nullptr;

    void toDataMode() { fixture->toDataMode(0); }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<QList<int>>();
        qInfo("seed %u (set OXA_PROPERTY_SEED to repeat another)", seed());
    }

    void init()
    {
        fixture = new RecordedModem;
    }

    void cleanup() { delete fixture; }

    // The modem stuffs user data in random writes and puts answer lines
    // anywhere into the stuffed stream, also between a pair and its "-";
    // the stream arrives in random chunks. The user data comes out exactly,
    // and every answer line is decoded once, in order.
    void receivePath()
    {
        DiscardedMessages quiet;
        QRandomGenerator random(seed());
        toDataMode();
        for (int round = 0; round < 6000; ++round) {
            const QByteArray user = randomBytes(random, random.bounded(0, 300));
            PlusStuffer modemSide;
            for (const QByteArray& write : randomCuts(random, user, 40))
                modemSide.append(write);
            QByteArray stream = modemSide.bytes();

            QList<int> positions;
            for (int i = random.bounded(0, 6); i > 0; --i)
                positions << random.bounded(stream.size() + 1);
            std::sort(positions.begin(), positions.end());
            QStringList expected;
            for (int i = positions.size() - 1; i >= 0; --i) {
                const Answer answer = randomAnswer(random);
                stream.insert(positions.at(i), answer.line);
                expected.prepend(answer.event);
            }
            // The stream of the next round starts afresh after a plain byte.
            stream += 'x';

            QByteArray received;
            for (const QByteArray& chunk : randomCuts(random, stream, random.bounded(1, 64))) {
                fixture->connection->feed(chunk);
                received += fixture->modem.readAll();
            }
            QCOMPARE(received, user + 'x');
            QCOMPARE(fixture->recorder.only(DecodedSignals), expected);
            fixture->recorder.events.clear();
        }
    }

    // The driver writes user data in random sizes against random free space
    // and a connection that takes random parts: the stuffed bytes on the wire
    // are the user data's stream, never more than the room allowed, and the
    // "?ZE" reports give back exactly the user byte count.
    void sendPath()
    {
        DiscardedMessages quiet;
        QRandomGenerator random(seed() + 1);
        for (int round = 0; round < 3000; ++round) {
            cleanup();
            init();
            toDataMode();
            int counter = random.bounded(65536);
            fixture->connection->feed(answerLine("?ZE", QByteArray::number(counter)));

            const QByteArray user = randomBytes(random, random.bounded(0, 200));
            QByteArray taken;
            qint64 roomGiven = 0;
            while (taken.size() < user.size()) {
                if (random.bounded(3) == 0) {
                    const int room = random.bounded(0, 12);
                    roomGiven = room;
                    fixture->connection->feed(answerLine("?S", "A B " + QByteArray::number(room)));
                }
                fixture->connection->writeLimit = random.bounded(2) ? random.bounded(0, 8) : 1000;
                const int before = fixture->connection->allWritten().size();
                const QByteArray offer = user.mid(taken.size(), random.bounded(1, 30));
                const qint64 took = fixture->modem.write(offer);
                QVERIFY(took >= 0 && took <= offer.size());
                QVERIFY(fixture->connection->allWritten().size() - before <= qMax<qint64>(roomGiven, 0));
                roomGiven -= fixture->connection->allWritten().size() - before;
                taken += offer.left(int(took));
                if (random.bounded(4) == 0) {
                    counter = (counter + random.bounded(0, 10)) % 65536;
                    fixture->connection->feed(answerLine("?ZE", QByteArray::number(counter)));
                }
            }
            QCOMPARE(taken, user);
            const QByteArray wire = fixture->connection->allWritten();
            PlusStuffer reference;
            reference.append(user);
            // A "-" owed to a final pair would go out with the next write.
            QVERIFY(wire == reference.bytes() || wire + '-' == reference.bytes());
            PlusDestuffer modemSide;
            for (const QByteArray& chunk : randomCuts(random, wire, 5))
                modemSide.append(chunk);
            QCOMPARE(modemSide.bytes(), user);

            counter = (counter + wire.size()) % 65536;
            fixture->connection->feed(answerLine("?ZE", QByteArray::number(counter)));
            qint64 buffered = 0;
            qint64 written = 0;
            for (const QString& e : fixture->recorder.events) {
                const qint64 value = e.section('(', 1).chopped(1).toLongLong();
                if (e.startsWith("bytesBuffered("))
                    buffered += value;
                else if (e.startsWith("bytesWritten("))
                    written += value;
            }
            QCOMPARE(buffered, qint64(wire.size()));
            QCOMPARE(written, qint64(user.size()));
        }
    }

    // Whatever the modem sends, the driver holds no more than its stated
    // bound of received bytes per link: one unfinished answer line in the
    // scanner (BackEscSeqProcessor::MaxHeldBytes) and one unfinished
    // command-mode answer (Modem::MaxCommandLineLength characters). User
    // data is the service's and is taken as it comes.
    void receivedBytesBounded_data()
    {
        const QByteArray megabyte(1 << 20, 'w');
        QByteArray lines;
        for (int i = 0; i < 45000; ++i)
            lines += "line " + QByteArray::number(i) + "\r\n";
        QByteArray fixes;
        for (int i = 0; i < 50000; ++i)
            fixes += answerLine(i % 2 ? "?UP" : "?UPX", i % 3 ? "1,2,nan,inf,-inf" : "1,2,1e308,3,4");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("stream");
        QTest::newRow("length over the limit") << int(Modem::DataMode) << "+++AT?S:2000000000:" + megabyte + megabyte;
        QTest::newRow("negative length") << int(Modem::DataMode) << "+++AT?S:-5:" + megabyte;
        QTest::newRow("longest payload, never ended")
            << int(Modem::DataMode)
            << "+++AT?X:" + QByteArray::number(BackEscSeqProcessor::MaxPayloadSize) + ":" + megabyte + megabyte;
        QTest::newRow("name without end") << int(Modem::DataMode) << "+++AT" + megabyte + megabyte;
        QTest::newRow("length field without end") << int(Modem::DataMode) << "+++AT?S:" + QByteArray(1 << 21, '7');
        QTest::newRow("huge instant messages")
            << int(Modem::DataMode)
            << answerLine("", "RECVIM,1,2,3,ack,4,5,6,7,8," + megabyte.left(BackEscSeqProcessor::MaxPayloadSize - 40))
                .repeated(3);
        QTest::newRow("channel word of a megabyte") << int(Modem::DataMode)
                                                    << answerLine("?X", megabyte.left(1000000) + " RMS=1 LEVEL=2");
        QTest::newRow("log of 45000 lines") << int(Modem::DataMode) << answerLine("?X", lines);
        QTest::newRow("50000 fixes") << int(Modem::DataMode) << fixes;
        QTest::newRow("largest dropped counts") << int(Modem::DataMode)
                                                << answerLine("?ZD1", "2147483647").repeated(2) + "data";
        QTest::newRow("command answer without line end") << int(Modem::CommandMode) << megabyte + megabyte + megabyte;
        QTest::newRow("command answers with zero bytes")
            << int(Modem::CommandMode) << QByteArray("OK\0\0\r\n").repeated(1000) + QByteArray(1 << 20, '\0');
        QTest::newRow("command lines of a megabyte") << int(Modem::CommandMode) << (megabyte + "\r\n").repeated(2);
    }
    void receivedBytesBounded()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, stream);
        DiscardedMessages quiet;
        toDataMode();
        ModemTestAccess::setMode(fixture->modem, mode);
        for (const int chunkSize : { 4096, 65537 }) {
            int most = 0;
            for (int at = 0; at < stream.size(); at += chunkSize) {
                fixture->connection->feed(stream.mid(at, chunkSize));
                fixture->modem.readAll();
                QVERIFY2(ModemTestAccess::scannerBytes(fixture->modem) <= BackEscSeqProcessor::MaxHeldBytes,
                         qPrintable(QString::number(ModemTestAccess::scannerBytes(fixture->modem))));
                QVERIFY(ModemTestAccess::commandText(fixture->modem).size() <= Modem::MaxCommandLineLength);
                most = qMax(most, ModemTestAccess::scannerBytes(fixture->modem));
            }
            qInfo("%d-byte chunks: at most %d bytes held by the scanner", chunkSize, most);
        }
    }
};

QTEST_GUILESS_MAIN(ModemPropertyTest)
#include "tst_modemproperty.moc"
