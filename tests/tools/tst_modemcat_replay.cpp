/*
 * Checks modemcat's replay mode: a recording crafted from the same chunks a TCP peer sends live
 * must replay, at two speeds, to the same standard output and the same chosen events, and a run
 * recorded through the simulator must replay to the receiver's live output. sessionChunks() feeds
 * both the live peer and the crafted file, so the two runs get the same bytes in the same order.
 * CraftedRecording builds pcapng contents in memory and saved() writes them into the test's
 * temporary folder, which every slot shares. Damaged, unknown and absent recordings, and bad
 * --speed values, are checked for the single message, the printed output and the exit code.
 */
#include "CraftedRecording.h"
#include "ModemProtocol.h"
#include "PeerProcess.h"
#include "SimulatorProcess.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using ModemProtocol::answerLine;

namespace {

constexpr int WaitMs = 20000;

// What a modem sends in a session: the answers to the driver's set-up, user
// data with "+" runs and line ends, fixes and a later status in between.
QList<QByteArray> sessionChunks()
{
    // The "+" that ends the third chunk and the "+" that starts the fourth form a pair only once
    // joined, so a run split across two chunks is part of the session.
    return { answerLine("?AL", "1") + answerLine("?AR", "2"),
             answerLine("?S", "ONLINE STABLE 1000"),
             "first line\r\n++ two pluses +",
             "+ and three +++ in a run\n" + answerLine("?UPX", "1,2,3.5,-4.25,5"),
             answerLine("?S", "ONLINE STABLE 990") + "last words\n" };
}

std::unique_ptr<PeerProcess> startCat(const QStringList& arguments)
{
    auto cat = std::make_unique<PeerProcess>();
    cat->start(SimulatorProcess::program("modemcat"), arguments);
    // Null when the program has not started within WaitMs; callers check it with QVERIFY.
    return cat->waitForStarted(WaitMs) ? std::move(cat) : nullptr;
}

QStringList linesStarting(const QByteArray& text, const QString& start)
{
    // `start` is used as a regular expression without escaping, which is fine for the plain event
    // names and "modemcat: " passed here.
    return QString::fromLatin1(text).split('\n').filter(QRegularExpression("^" + start));
}

}

// modemcat replaying a recording prints what it printed live, and says what
// is wrong with a recording it cannot play to the end.
class ModemCatReplayTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    // `dir` lives as long as the test object, so the saved files stay in place until every slot
    // has run.
    QString saved(const QString& name, const QByteArray& content) { return CraftedRecording::save(dir, name, content); }

    QByteArray sessionFile()
    {
        CraftedRecording recording;
        qint64 at = 0;
        for (const QByteArray& chunk : sessionChunks()) {
            // Each chunk follows a sent status poll and is received 1000 later; chunk k is sent at
            // k * 200000, so the third chunk is sent at 400000 and received at 401000.
            recording.sent(at, "+++ATT?S\n").received(at + 1000, chunk);
            at += 200000;
        }
        // The closing event comes after the last chunk.
        return recording.event(at, "closed").file();
    }

private slots:
    void sameOutputAsLive_data()
    {
        QTest::addColumn<QString>("speed");
        QTest::newRow("max") << "max";
        QTest::newRow("10x") << "10";
    }
    void sameOutputAsLive()
    {
        QFETCH(QString, speed);
        QByteArray expected;
        for (const QByteArray& chunk : sessionChunks())
            expected += chunk;

        // Live: a peer on loopback sends the session as the modem did.
        QTcpServer modem;
        QVERIFY(modem.listen(QHostAddress::LocalHost));
        // The peer writes the whole session at once as soon as modemcat connects.
        connect(&modem, &QTcpServer::newConnection, [&modem] {
            QTcpSocket* host = modem.nextPendingConnection();
            for (const QByteArray& chunk : sessionChunks())
                host->write(chunk);
        });
        auto live = startCat({ "--events", "tcp", QString("127.0.0.1:%1").arg(modem.serverPort()) });
        QVERIFY(live);
        QByteArray liveOut;
        QByteArray liveErr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                liveOut += live->readAllStandardOutput();
                liveErr += live->readAllStandardError();
                // The last chunk ends with "last words\n", so live output ending with it means the
                // whole session was printed.
                return liveOut.endsWith("last words\n");
            },
            WaitMs));
        live->closeWriteChannel();
        QVERIFY(live->waitForFinished(WaitMs));
        // Reads what was still buffered when the process ended, so nothing printed late is missed.
        liveOut += live->readAllStandardOutput();
        liveErr += live->readAllStandardError();

        auto replay = startCat({ "--events", "--speed", speed, "replay", saved("session.pcapng", sessionFile()) });
        QVERIFY(replay);
        replay->closeWriteChannel();
        QVERIFY(replay->waitForFinished(WaitMs));
        QCOMPARE(replay->exitCode(), 0);
        const QByteArray replayErr = replay->readAllStandardError();
        // Standard output must be byte for byte what the live run printed.
        QCOMPARE(replay->readAllStandardOutput(), liveOut);
        for (const char* event : { "usblAvailable", "bufferFreeSpaceAvailable", "acousticLinkStatusAvailable",
                                   "localAddressAvailable", "switchedToDataMode" })
            QCOMPARE(linesStarting(replayErr, event), linesStarting(liveErr, event));
        // Without this, comparing two empty lists for usblAvailable would pass without proving
        // anything.
        QVERIFY2(!linesStarting(replayErr, "usblAvailable").isEmpty(), replayErr.constData());
        QVERIFY(!replayErr.contains("modemcat:"));
    }

    // A run recorded with --record through the simulator, with user data
    // full of "+" runs both ways, replays to the receiving side's output.
    void recordedRunReplaysToTheSameOutput()
    {
        SimulatorProcess sim({ "--bitrate", "100000" });
        QVERIFY(sim.start());
        const QString path = dir.filePath("recorded.pcapng");
        QByteArray data;
        for (int run = 1; run <= 6; ++run)
            data += QByteArray(run, '+') + " run of " + QByteArray::number(run) + "\r\n";
        data = data.repeated(10);
        // Only the receiver records, and it must be in data mode before the sender is started.
        auto receiver = startCat({ "--events", "--record", path, "tcp", sim.tcpAddress(2) });
        QVERIFY(receiver);
        QByteArray heard;
        QVERIFY(QTest::qWaitFor(
            [&] {
                heard += receiver->readAllStandardError();
                return heard.contains("switchedToDataMode\n");
            },
            WaitMs));
        auto sender = startCat({ "tcp", sim.tcpAddress(1) });
        QVERIFY(sender);
        sender->write(data);
        sender->closeWriteChannel();
        QByteArray liveOut;
        QVERIFY(QTest::qWaitFor(
            [&] {
                liveOut += receiver->readAllStandardOutput();
                return liveOut.size() >= data.size();
            },
            WaitMs));
        QVERIFY(sender->waitForFinished(WaitMs));
        receiver->closeWriteChannel();
        QVERIFY(receiver->waitForFinished(WaitMs));
        QCOMPARE(receiver->exitCode(), 0);
        liveOut += receiver->readAllStandardOutput();
        // The receiver's live output must equal exactly what was sent before that output is used
        // as the replay's reference.
        QCOMPARE(liveOut, data);

        auto replay = startCat({ "--speed", "max", "replay", path });
        QVERIFY(replay);
        QVERIFY(replay->waitForFinished(WaitMs));
        QCOMPARE(replay->exitCode(), 0);
        QCOMPARE(replay->readAllStandardOutput(), liveOut);
    }

    // What is whole is printed; what was wrong is said; the exit code tells.
    void brokenRecordings_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("printed");
        QTest::addColumn<QString>("said"); // in the one message; empty: none
        QTest::addColumn<int>("exitCode");
        CraftedRecording recording;
        recording.received(0, answerLine("?AL", "1")).received(10, "whole ").received(20, "cut");
        const QByteArray good = recording.file();
        // Dropping the last 4 bytes breaks the final record: "whole " is still printed, "cut" is
        // not, and the exit code is 4.
        QTest::newRow("cut short") << good.left(good.size() - 4) << QByteArray("whole ") << "cut short" << 4;
        QByteArray newer = good;
        // The format comment's 1 becomes 2: the file still plays to the end, exit code 0, with one
        // message about the newer version.
        newer.replace(PcapngBlocks::formatComment(1).toUtf8(), PcapngBlocks::formatComment(2).toUtf8());
        QTest::newRow("newer version") << newer << QByteArray("whole cut") << "newer version" << 0;
        QTest::newRow("not pcapng") << QByteArray("hello\n") << QByteArray() << "not a pcapng recording" << 2;
        // An empty file column means no file is written, so the path points at nothing.
        QTest::newRow("missing") << QByteArray() << QByteArray() << "Cannot open" << 2;
    }
    void brokenRecordings()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, printed);
        QFETCH(QString, said);
        QFETCH(int, exitCode);
        const QString path = file.isEmpty() ? dir.filePath("missing.pcapng") : saved("broken.pcapng", file);
        auto cat = startCat({ "--speed", "max", "replay", path });
        QVERIFY(cat);
        QVERIFY(cat->waitForFinished(WaitMs));
        QCOMPARE(cat->exitCode(), exitCode);
        QCOMPARE(cat->readAllStandardOutput(), printed);
        const QStringList messages = linesStarting(cat->readAllStandardError(), "modemcat: ");
        // Exactly one line starting with "modemcat: " for every broken file.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(said), qPrintable(messages.first()));
    }

    void speedArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString range = "--speed takes a number of times the recorded pace, 1 to 1000, or max";
        QTest::newRow("zero") << QStringList({ "--speed", "0", "replay", "x" }) << range;
        QTest::newRow("words") << QStringList({ "--speed", "fast", "replay", "x" }) << range;
        // The value may also be given after "=" in the same argument.
        QTest::newRow("too fast") << QStringList({ "--speed=1001", "replay", "x" }) << range;
        // --speed with anything but a replay is an error of its own.
        QTest::newRow("not a replay") << QStringList({ "--speed", "2", "tcp", "127.0.0.1:1" })
                                      << "--speed is for a replay";
    }
    void speedArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        auto cat = startCat(arguments);
        QVERIFY(cat);
        QVERIFY(cat->waitForFinished(WaitMs));
        QCOMPARE(cat->exitCode(), 2);
        const QString error = QString::fromLatin1(cat->readAllStandardError());
        // The message must be the whole first line: followed by a line end, not by more text.
        QVERIFY2(error.startsWith("modemcat: " + message + "\n"), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(ModemCatReplayTest)
#include "tst_modemcat_replay.moc"
