#include "FreeSpacePacer.h"

#include <QtTest>

#include <limits>

// When the driver asks for free space while user data waits, on a clock the
// test sets: slow links are left to the one-second poll, fast ones are asked
// before their buffer runs dry, and an idle fast modem gets half its buffer.
class FreeSpacePacerTest : public QObject
{
    Q_OBJECT

private:
    static constexpr int Buffer = 1024;
    static constexpr qint64 Unlimited = std::numeric_limits<qint64>::max();

    // A link at `bitrate` whose first answer, at time 0, found the modem empty.
    static void emptyLink(FreeSpacePacer& pacer, qint64 bitrate)
    {
        pacer.setBitrate(bitrate);
        pacer.answered(0.0, -0.2, Buffer, 0);
    }

private slots:
    // After a write that filled the buffer: how long until the next request.
    void delayAfterFullWrite_data()
    {
        QTest::addColumn<qint64>("bitrate");
        QTest::addColumn<int>("atLeast");
        QTest::addColumn<int>("atMost");
        // 4 s of data in the modem: the poll comes first.
        QTest::newRow("2 kbit/s") << qint64(2000) << 1000 << 4096;
        // About a second of data: asked shortly before it runs out.
        QTest::newRow("8 kbit/s") << qint64(8000) << 900 << 1024;
        // 128 ms of data: asked while a reserve is still on the water.
        QTest::newRow("64 kbit/s") << qint64(64000) << 60 << 126;
        QTest::newRow("256 kbit/s") << qint64(256000) << 4 << 30;
    }
    void delayAfterFullWrite()
    {
        QFETCH(qint64, bitrate);
        QFETCH(int, atLeast);
        QFETCH(int, atMost);
        FreeSpacePacer pacer;
        emptyLink(pacer, bitrate);
        // Half at a time where the modem would send a full buffer as one packet.
        const qint64 first = qMin<qint64>(Buffer, pacer.allowance(1.0));
        pacer.written(1.0, first);
        pacer.answered(1.4, 1.2, int(Buffer - first), 0);
        pacer.written(1.5, Buffer - first);
        const int delay = pacer.delayMs(1.5);
        QVERIFY2(delay >= atLeast && delay <= atMost, qPrintable(QString::number(delay)));
    }

    // A fast modem found empty sends what it holds as one packet and then
    // idles: it is handed half its buffer until an answer shows that half
    // on its way. A slow one takes everything.
    void idleModemGetsHalf_data()
    {
        QTest::addColumn<qint64>("bitrate");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("second");
        QTest::newRow("256 kbit/s") << qint64(256000) << qint64(Buffer / 2) << qint64(0);
        QTest::newRow("64 kbit/s") << qint64(64000) << qint64(Buffer / 2) << qint64(0);
        QTest::newRow("8 kbit/s") << qint64(8000) << Unlimited << Unlimited;
    }
    void idleModemGetsHalf()
    {
        QFETCH(qint64, bitrate);
        QFETCH(qint64, first);
        QFETCH(qint64, second);
        FreeSpacePacer pacer;
        emptyLink(pacer, bitrate);
        QCOMPARE(pacer.allowance(1.0), first);
        pacer.written(1.0, qMin<qint64>(Buffer / 2, first));
        QCOMPARE(pacer.allowance(1.1), second);
        // The answer to the request after the write: half on the water, the
        // rest may follow at once.
        pacer.answered(1.5, 1.2, Buffer / 2, 0);
        QCOMPARE(pacer.allowance(1.6), Unlimited);
    }

    // An answer before the expected end with no room: asked again at that
    // end. Still nothing after it: soon, then less and less often.
    void shortAnswersBackOff()
    {
        FreeSpacePacer pacer;
        emptyLink(pacer, 256000); // 32 bytes a millisecond
        pacer.written(1.0, Buffer / 2);
        pacer.answered(1.4, 1.2, Buffer / 2, 0);
        pacer.written(1.5, Buffer / 2); // everything sent by 33 ms
        const int first = pacer.delayMs(1.5);
        QVERIFY(first > 0 && first < 32);
        pacer.answered(22.0, 21.8, 0, 0);
        QCOMPARE(pacer.delayMs(22.0), 11); // at 33 ms
        int previous = 0;
        for (int i = 0; i < 4; ++i) {
            const double now = 34.0 + 10 * i;
            pacer.answered(now, now - 0.2, 0, 0);
            const int delay = pacer.delayMs(now);
            QVERIFY2(delay > previous, qPrintable(QString("%1 after %2").arg(delay).arg(previous)));
            previous = delay;
        }
        // Room again: back to the expected end.
        pacer.answered(80.0, 79.8, Buffer, 0);
        pacer.written(80.0, Buffer / 2);
        QVERIFY(pacer.delayMs(80.0) < 16);
    }

    // Until the modem reports its bit rate: a quick request, each one with
    // little room doubling the wait; once found empty, the time the data took
    // at most gives a rate.
    void withoutReportedRate()
    {
        FreeSpacePacer pacer;
        pacer.answered(0.0, -0.2, Buffer, 0);
        QCOMPARE(pacer.rate(), 0.0);
        QCOMPARE(pacer.allowance(0.0), Unlimited);
        pacer.written(0.0, Buffer);
        QCOMPARE(pacer.delayMs(0.0), FreeSpacePacer::UnknownRateDelayMs);
        pacer.answered(10.0, 9.8, 100, 0);
        QCOMPARE(pacer.delayMs(10.0), 2 * FreeSpacePacer::UnknownRateDelayMs);
        pacer.answered(32.0, 31.8, Buffer, 0);
        QCOMPARE(pacer.rate(), Buffer / 32.0);
        // The bit rate, once reported, counts.
        pacer.setBitrate(256000);
        QCOMPARE(pacer.rate(), 32.0);
    }

    // A modem that drains clearly slower than its reported bit rate is paced
    // by what it does; one near the rate by the report.
    void drainSeenBetweenAnswers_data()
    {
        QTest::addColumn<int>("bytesPerSecond");
        QTest::addColumn<double>("rate");
        QTest::newRow("half the reported rate") << 4000 << 4.0;
        QTest::newRow("near the reported rate") << 7600 << 8.0;
    }
    void drainSeenBetweenAnswers()
    {
        QFETCH(int, bytesPerSecond);
        QFETCH(double, rate);
        FreeSpacePacer pacer;
        pacer.setBitrate(64000);
        // Kept half full for 1.5 s, answered every 100 ms.
        pacer.answered(0.0, -0.2, Buffer, 0);
        pacer.written(0.0, Buffer / 2);
        for (int i = 1; i <= 15; ++i) {
            const int drained = bytesPerSecond / 10;
            pacer.answered(100.0 * i, 100.0 * i - 0.2, Buffer / 2 + drained, 0);
            pacer.written(100.0 * i, drained);
        }
        QCOMPARE(pacer.rate(), rate);
    }

    // A new link starts from nothing.
    void resetForgets()
    {
        FreeSpacePacer pacer;
        emptyLink(pacer, 256000);
        pacer.written(1.0, Buffer / 2);
        pacer.reset();
        QCOMPARE(pacer.rate(), 0.0);
        QCOMPARE(pacer.bufferBytes(), 0);
        QCOMPARE(pacer.allowance(2.0), Unlimited);
        QCOMPARE(pacer.delayMs(2.0), FreeSpacePacer::UnknownRateDelayMs);
    }
};

QTEST_APPLESS_MAIN(FreeSpacePacerTest)
#include "tst_freespacepacer.moc"
