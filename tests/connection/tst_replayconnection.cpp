#include "ConnectionFactory.h"
#include "CraftedRecording.h"
#include "MockConnection.h"
#include "Modem.h"
#include "ModemProtocol.h"
#include "ReplayConnection.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using ModemProtocol::answerLine;

namespace {

// What a driver made of a link: the user bytes and the USBL fixes.
struct DriverOutput
{
    QByteArray bytes;
    QStringList fixes;
};

void collect(Modem& modem, DriverOutput& out)
{
    QObject::connect(&modem, &Modem::readyRead, [&modem, &out] { out.bytes += modem.readAll(); });
    QObject::connect(&modem, &Modem::usblAvailable, [&out](int a, int b, double x, double y, double z) {
        out.fixes << QString("%1 %2 %3 %4 %5").arg(a).arg(b).arg(x).arg(y).arg(z);
    });
}

// A session in data mode as a modem sends it: the answers that bring the
// driver into data mode, user data with "+" runs, and fixes in between.
QList<QByteArray> sessionChunks()
{
    return { answerLine("?AL", "1"),
             answerLine("?S", "A B 1000"),
             "hello ++ world",
             answerLine("?UPX", "1,2,3.5,-4.25,5"),
             "more +++- data",
             answerLine("?S", "A B 990") + "tail" + answerLine("?UPX", "7,8,0.5,0.25,-1") };
}

// Bytes the link hands over, straight from the connection.
QByteArray drain(ReplayConnection& link, QByteArray& into)
{
    QObject::connect(&link, &AbstractConnection::readyRead, [&link, &into] { into += link.takeReceived(); });
    return into;
}

}

class ReplayConnectionTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    QString saved(const QString& name, const QByteArray& content) { return CraftedRecording::save(dir, name, content); }

private slots:
    void madeByTheFactory()
    {
        QScopedPointer<AbstractConnection> link(ConnectionFactory::create("replay", "/some/file.pcapng"));
        QVERIFY(qobject_cast<ReplayConnection*>(link.data()));
        QCOMPARE(link->interfaceName(), QString("replay"));
        QCOMPARE(link->address(), QString("/some/file.pcapng"));
        // Windows show the file, not a folder that would push the link state out of sight.
        QCOMPARE(link->displayAddress(), QString("file.pcapng"));
    }

    // The driver makes of a replay at any pace what it made of the live link;
    // at a real pace no chunk comes before its time.
    void driverSeesWhatItSawLive_data()
    {
        QTest::addColumn<int>("speed");
        QTest::newRow("1x") << 1;
        QTest::newRow("2x") << 2;
        QTest::newRow("10x") << 10;
        QTest::newRow("max") << int(ReplayClock::maxSpeed);
    }
    void driverSeesWhatItSawLive()
    {
        QFETCH(int, speed);
        constexpr qint64 stepUs = 60000;
        CraftedRecording recording;
        qint64 at = 0;
        for (const QByteArray& chunk : sessionChunks()) {
            recording.sent(at, "+++ATO\n").received(at, chunk);
            at += stepUs;
        }
        const qint64 lastUs = at - stepUs;
        recording.event(at, "closed");
        const QString path = saved("session.pcapng", recording.file());

        auto* mock = new MockConnection("live");
        Modem live(mock);
        DriverOutput seenLive;
        collect(live, seenLive);
        QVERIFY(live.open());
        for (const QByteArray& chunk : sessionChunks())
            mock->receive(chunk);
        QVERIFY(!seenLive.bytes.isEmpty());
        QCOMPARE(seenLive.fixes.size(), 2);

        auto* link = new ReplayConnection(path);
        link->setSpeed(speed);
        Modem replayed(link);
        DriverOutput seenReplayed;
        collect(replayed, seenReplayed);
        QSignalSpy eof(link, &AbstractConnection::eof);
        QSignalSpy errors(link, &AbstractConnection::error);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(replayed.open());
        QVERIFY(eof.wait(5000));
        if (speed != ReplayClock::maxSpeed)
            QVERIFY2(clock.elapsed() >= lastUs / 1000 / speed, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(seenReplayed.bytes, seenLive.bytes);
        QCOMPARE(seenReplayed.fixes, seenLive.fixes);
        QCOMPARE(errors.count(), 0);
        QVERIFY(link->isConnected());
        QCOMPARE(link->positionUs(), at);
        QVERIFY(link->isFinished());
    }

    // Nothing arrives while paused; resumed, the rest comes.
    void pauseHoldsTheReplay()
    {
        CraftedRecording recording;
        for (int i = 0; i < 6; ++i)
            recording.received(i * 40000, QByteArray::number(i));
        auto link = std::make_unique<ReplayConnection>(saved("paced.pcapng", recording.file()));
        QByteArray got;
        drain(*link, got);
        QSignalSpy arrived(link.get(), &AbstractConnection::readyRead);
        QVERIFY(link->open());
        QTRY_COMPARE(got, QByteArray("0"));
        link->setPaused(true);
        QVERIFY(link->isPaused());
        QVERIFY(!arrived.wait(300));
        QCOMPARE(got, QByteArray("0"));
        link->setPaused(false);
        QTRY_COMPARE(got, QByteArray("012345"));
    }

    // A seek plays from the first chunk at or after the time sought and only
    // from there: into the middle, also where the file is long enough to
    // need its index, and back again once the replay has ended.
    void seekPlaysFromThere_data()
    {
        QTest::addColumn<int>("chunkSize");
        QTest::addColumn<bool>("playToTheEndFirst");
        QTest::addColumn<double>("seekSeconds");
        QTest::addColumn<int>("firstChunk");
        QTest::newRow("middle, small chunks") << 10 << false << 149.5 << 150;
        QTest::newRow("middle, past several index steps") << 60000 << false << 149.5 << 150;
        QTest::newRow("exactly on a chunk") << 10 << false << 200.0 << 200;
        QTest::newRow("back to the start after the end") << 10 << true << 0.0 << 0;
        QTest::newRow("back into an early index step after the end") << 60000 << true << 10.5 << 11;
        QTest::newRow("past the end: the end") << 10 << false << 1000.0 << 299;
    }
    void seekPlaysFromThere()
    {
        QFETCH(int, chunkSize);
        QFETCH(bool, playToTheEndFirst);
        QFETCH(double, seekSeconds);
        QFETCH(int, firstChunk);
        constexpr int chunks = 300;
        constexpr qint64 length = qint64(chunks - 1) * 1000000;
        CraftedRecording recording;
        QByteArray expected;
        for (int i = 0; i < chunks; ++i) {
            QByteArray chunk = QByteArray::number(i).rightJustified(chunkSize, '.');
            recording.received(qint64(i) * 1000000, chunk);
            if (i >= firstChunk)
                expected += chunk;
        }
        ReplayConnection link(saved("long.pcapng", recording.file()));
        QByteArray got;
        drain(link, got);
        QSignalSpy duration(&link, &ReplayConnection::durationKnown);
        QSignalSpy eof(&link, &AbstractConnection::eof);
        link.setSpeed(ReplayClock::maxSpeed);
        link.setPaused(!playToTheEndFirst);
        QVERIFY(link.open());
        QVERIFY(duration.count() || duration.wait(5000));
        QCOMPARE(link.durationUs(), length);
        if (playToTheEndFirst) {
            QVERIFY(eof.count() || eof.wait(5000));
            link.setPaused(true);
        }
        got.clear();
        eof.clear();
        const qint64 target = qint64(seekSeconds * 1e6);
        link.seek(target);
        QCOMPARE(link.positionUs(), qMin(target, length));
        link.setPaused(false);
        QVERIFY(eof.count() || eof.wait(5000));
        QCOMPARE(got.size(), expected.size());
        QVERIFY(got == expected);
    }

    // The host's writes are taken and reported written, so the driver goes on,
    // and counted; nothing of them comes back.
    void writesAreCountedOnly()
    {
        CraftedRecording recording;
        recording.received(0, "x");
        ReplayConnection link(saved("writes.pcapng", recording.file()));
        QSignalSpy written(&link, &AbstractConnection::bytesWritten);
        QSignalSpy discarded(&link, &ReplayConnection::discardedChanged);
        QVERIFY(link.open());
        QCOMPARE(link.write("+++ATO\n"), qint64(7));
        QCOMPARE(link.writeLine("AT?S"), qint64(5));
        QCOMPARE(link.write(QByteArray()), qint64(0));
        QCOMPARE(link.discardedBytes(), qint64(12));
        QCOMPARE(written.count(), 2);
        QCOMPARE(discarded.last().at(0).toLongLong(), qint64(12));
        QCOMPARE(link.bytesAvailable(), qint64(0));
    }

    // Someone else's file: what is whole is played, then what was wrong is
    // said and the replay ends; a file that cannot be played at all fails to
    // open in a way the service does not retry every second.
    void brokenFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QByteArray>("delivered");
        QTest::addColumn<QString>("said"); // part of the error text; empty: none

        CraftedRecording recording;
        recording.received(0, "first ").sent(10, "AT?S\n").event(20, "opened").received(30, "second ").received(40,
                                                                                                             "third");
        const QByteArray good = recording.file();
        const int lastBlock = good.size() - recording.blocks.last().size();

        QTest::newRow("whole") << good << true << QByteArray("first second third") << QString();
        QTest::newRow("cut inside the last block (program killed)")
            << good.left(good.size() - 5) << true << QByteArray("first second ") << "cut short";
        QByteArray damaged = good;
        const quint32 huge = 0x7FFFFFF0;
        damaged.replace(lastBlock + 4, 4, QByteArray(reinterpret_cast<const char*>(&huge), 4));
        QTest::newRow("damaged block length") << damaged << true << QByteArray("first second ") << "damaged";
        QByteArray newer = good;
        newer.replace(PcapngBlocks::formatComment(1).toUtf8(), PcapngBlocks::formatComment(2).toUtf8());
        QTest::newRow("from a newer version") << newer << true << QByteArray("first second third") << "newer";
        QTest::newRow("not pcapng") << QByteArray("AT?S\r\n[*]ST\r\n") << false << QByteArray() << "not a pcapng";
        QTest::newRow("empty") << QByteArray() << false << QByteArray() << "empty";
        QTest::newRow("header only") << recording.header << true << QByteArray() << QString();
    }
    void brokenFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, opens);
        QFETCH(QByteArray, delivered);
        QFETCH(QString, said);

        ReplayConnection link(saved("broken.pcapng", file));
        link.setSpeed(ReplayClock::maxSpeed);
        QByteArray got;
        drain(link, got);
        QStringList order;
        connect(&link, &AbstractConnection::error, [&order](const QString& text) { order << "error: " + text; });
        connect(&link, &AbstractConnection::eof, [&order] { order << "eof"; });
        connect(&link, &AbstractConnection::disconnected, [&order] { order << "disconnected"; });
        QCOMPARE(link.open(), opens);
        if (!opens) {
            QCOMPARE(order.size(), 1);
            QVERIFY2(order.first().contains(said), qPrintable(order.first()));
            QVERIFY(link.failureNeedsUser());
            QVERIFY(!link.isConnected());
            return;
        }
        QTRY_VERIFY(order.contains("eof"));
        QCOMPARE(got, delivered);
        QCOMPARE(order.last(), QString("eof"));
        QCOMPARE(order.filter("error").size(), said.isEmpty() ? 0 : 1);
        if (!said.isEmpty())
            QVERIFY2(order.first().contains(said), qPrintable(order.join('|')));
        // Still connected: an end that looked like a lost link would be replayed again and again.
        QVERIFY(!order.contains("disconnected"));
        QVERIFY(link.isConnected());
    }

    void missingFileIsNotRetried()
    {
        ReplayConnection link(dir.filePath("gone.pcapng"));
        QSignalSpy errors(&link, &AbstractConnection::error);
        QVERIFY(!link.open());
        QCOMPARE(errors.count(), 1);
        QVERIFY2(errors.first().first().toString().contains("gone.pcapng"), qPrintable(link.failureText()));
        QVERIFY(link.failureNeedsUser());
    }
};

QTEST_GUILESS_MAIN(ReplayConnectionTest)
#include "tst_replayconnection.moc"
