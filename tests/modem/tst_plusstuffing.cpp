/*
 * Checks a byte-stuffing scheme that inserts a "-" after every pair of "+" so the stuffed stream
 * never holds "+++", and a destuffer that drops that "-" again. Table rows give exact stuffed and
 * destuffed streams for hand-picked cuts. Seeded random rounds check that neither side depends on
 * where writes or received chunks are cut. The last tests compare fitTo and keepFirst, which trim
 * one write's stuffed bytes, against plain appends of shorter inputs. Each test also checks that
 * the state carried into the next write stays right.
 */
#include "PlusDestuffer.h"
#include "PlusStuffer.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {
// One stuffer takes every chunk, so a plus left open at the end of one write still counts in the
// next.
QByteArray stuffAll(const QList<QByteArray>& chunks)
{
    PlusStuffer stuffer;
    for (const QByteArray& c : chunks)
        stuffer.append(c);
    return stuffer.bytes();
}

// One destuffer takes every chunk, so a pair split over chunks still drops its "-".
QByteArray destuffAll(const QList<QByteArray>& chunks)
{
    PlusDestuffer destuffer;
    for (const QByteArray& c : chunks)
        destuffer.append(c);
    return destuffer.bytes();
}

// Empty pieces between two "|" become empty writes. The assert checks that the row's cuts join
// back into exactly the data under test.
QList<QByteArray> split(const QByteArray& data, const QString& cuts)
{
    QList<QByteArray> chunks;
    for (const QString& c : cuts.split('|'))
        chunks.append(c.toLatin1());
    Q_ASSERT(chunks.join() == data);
    return chunks;
}

// Plus-heavy bytes: long runs of "+", "-" after them, a few others.
QByteArray randomUserData(QRandomGenerator& random, int size)
{
    // Four of ten entries are "+" and two are "-", so pairs, long runs and user dashes right after
    // a pair show up often.
    static const char alphabet[] = { '+', '+', '+', '+', '-', '-', 'a', '\0', '\n', 'A' };
    QByteArray data(size, Qt::Uninitialized);
    for (char& c : data)
        c = alphabet[random.bounded(int(sizeof alphabet))];
    return data;
}

QList<QByteArray> randomChunks(QRandomGenerator& random, const QByteArray& data, int maxChunk)
{
    QList<QByteArray> chunks;
    for (int at = 0; at < data.size();) {
        // The bound is inclusive, so empty chunks occur. The last mid may return fewer bytes than
        // drawn. Empty data gives no chunks.
        const int size = random.bounded(0, maxChunk + 1);
        chunks.append(data.mid(at, size));
        at += size;
    }
    return chunks;
}
} // namespace

class PlusStuffingTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row: the user data cut into writes ("|" separates them) and the
    // stuffed stream the modem must see.
    void stuffing_data()
    {
        QTest::addColumn<QString>("writes");
        QTest::addColumn<QByteArray>("stuffed");
        QTest::newRow("plain") << "abc" << QByteArray("abc");
        QTest::newRow("three plus") << "a+++b" << QByteArray("a++-+b");
        QTest::newRow("four plus") << "++++" << QByteArray("++-++-");
        QTest::newRow("user dash after pair") << "++-" << QByteArray("++--");
        QTest::newRow("pair across writes") << "+|+" << QByteArray("++-");
        QTest::newRow("run across writes") << "a+|++|+b" << QByteArray("a++-++-b");
        QTest::newRow("empty write keeps the open plus") << "+||+" << QByteArray("++-");
        QTest::newRow("dash after open plus") << "+|-" << QByteArray("+-");
    }
    void stuffing()
    {
        QFETCH(QString, writes);
        QFETCH(QByteArray, stuffed);
        // The user data is the writes with their separators removed. The stuffed stream must also
        // destuff back to it when it arrives whole.
        const QByteArray user = writes.toLatin1().replace("|", "");
        QCOMPARE(stuffAll(split(user, writes)), stuffed);
        QCOMPARE(destuffAll({ stuffed }), user);
    }

    // Each row: a stuffed stream cut into received chunks and the user data.
    void destuffingAcrossChunks_data()
    {
        QTest::addColumn<QString>("chunks");
        QTest::addColumn<QByteArray>("user");
        QTest::newRow("whole") << "a++-+b" << QByteArray("a+++b");
        QTest::newRow("dash in next chunk") << "a++|-b" << QByteArray("a++b");
        QTest::newRow("pair split") << "a+|+-b" << QByteArray("a++b");
        QTest::newRow("pair split three ways") << "a+|+|-b" << QByteArray("a++b");
        QTest::newRow("plus dash is data") << "a+|-b" << QByteArray("a+-b");
        // The first "-" after the split pair is the stuffed one and is dropped. The second is user
        // data and is kept.
        QTest::newRow("user dash after split pair") << "+|+--" << QByteArray("++-");
        QTest::newRow("run over chunks") << "++-+|+-+" << QByteArray("+++++");
    }
    void destuffingAcrossChunks()
    {
        QFETCH(QString, chunks);
        QFETCH(QByteArray, user);
        const QByteArray stuffed = chunks.toLatin1().replace("|", "");
        QCOMPARE(destuffAll(split(stuffed, chunks)), user);
    }

    // However the writes and the received chunks fall, the modem's stream is
    // the same and destuffs to the user data.
    void roundTripAnyCuts()
    {
        // A fixed seed makes every round, and any failure, repeat exactly.
        QRandomGenerator random(20240611);
        for (int round = 0; round < 3000; ++round) {
            const QByteArray user = randomUserData(random, random.bounded(0, 200));
            const QByteArray stuffed = stuffAll({ user });
            QVERIFY(!stuffed.contains("+++"));
            // Splitting the same data into random writes of up to 7 bytes must give the stream a
            // single write gives.
            QCOMPARE(stuffAll(randomChunks(random, user, 7)), stuffed);
            QCOMPARE(destuffAll(randomChunks(random, stuffed, 7)), user);
        }
    }

    // The stuffed size of a beginning of the data must fit the room, and no
    // longer beginning may: exactly what trimming byte by byte finds.
    void fitToKeepsLongestFittingBeginning()
    {
        QRandomGenerator random(7);
        for (int round = 0; round < 2000; ++round) {
            PlusStuffer before;
            // The stuffer takes up to three bytes of state, then clearBytes drops their output.
            // The copies below start mid-stream but count only the stuffed bytes of user.
            before.append(randomUserData(random, random.bounded(0, 4)));
            before.clearBytes();
            const QByteArray user = randomUserData(random, random.bounded(1, 40));
            const int room = random.bounded(0, 70);

            PlusStuffer fitted = before;
            fitted.append(user);
            const int kept = fitted.fitTo(room);

            int expected = user.size();
            // The count walks down from the full length, and the first length whose stuffed bytes
            // fit the room is the longest one.
            for (;; --expected) {
                PlusStuffer trial = before;
                trial.append(user.left(expected));
                if (trial.bytes().size() <= room)
                    break;
            }
            PlusStuffer reference = before;
            reference.append(user.left(expected));
            QCOMPARE(kept, expected);
            QCOMPARE(fitted.bytes(), reference.bytes());
            // Trimming must also leave the same open-plus state, or the next write would stuff
            // differently.
            QCOMPARE(fitted.endsWithPlus(), reference.endsWithPlus());
        }
    }

    void fitToExamples()
    {
        PlusStuffer s;
        s.append("ab++cd");
        // Whole, "ab++cd" stuffs to seven bytes. Four user bytes give "ab++-", which fills five
        // exactly.
        QCOMPARE(s.fitTo(5), 4);
        QCOMPARE(s.bytes(), QByteArray("ab++-"));

        PlusStuffer t;
        t.append("ab++cd");
        QCOMPARE(t.fitTo(4), 3); // "ab++" would need its "-"
        QCOMPARE(t.bytes(), QByteArray("ab+"));
        // After the trim to "ab+", one plus is still open, so a "+" in the next write completes
        // the pair and brings its "-".
        t.clearBytes();
        t.append("+");
        QCOMPARE(t.bytes(), QByteArray("+-"));
    }

    // After a write that took only part of the stuffed bytes, the stream goes
    // on right after that part, whatever the cut.
    void keepFirstContinuesTheStream()
    {
        QRandomGenerator random(11);
        for (int round = 0; round < 2000; ++round) {
            const QByteArray user = randomUserData(random, random.bounded(1, 40));
            PlusStuffer stuffer;
            QByteArray sent;
            QByteArray taken;
            for (int at = 0; at < user.size();) {
                stuffer.clearBytes();
                // Each write starts from the state of the last one, with no bytes. keepFirst keeps
                // a random 0 to all of the stuffed bytes and returns how many user bytes they
                // carry.
                PlusStuffer write = stuffer;
                const QByteArray chunk = user.mid(at, random.bounded(1, 10));
                write.append(chunk);
                const int took = write.keepFirst(random.bounded(0, write.bytes().size() + 1));
                sent += write.bytes();
                taken += chunk.left(took);
                // When took is 0 the position stays put, and the same data is tried again with a
                // new chunk size and cut.
                at += took;
                stuffer = write;
            }
            // A "-" owed to a pair goes out with the next write.
            stuffer.clearBytes();
            stuffer.append("x");
            sent += stuffer.bytes();
            QCOMPARE(taken, user);
            // The pieces sent over all the writes must add up to the stream that one write of the
            // data would give.
            QCOMPARE(sent, stuffAll({ user + "x" }));
        }
    }
};

// The test runs with a QCoreApplication. The .moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(PlusStuffingTest)
#include "tst_plusstuffing.moc"
