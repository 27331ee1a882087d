/*
 * Drives ReplayClock with scripted steps against a fake wall clock that moves only on "wait", so
 * each row checks exact positions and delays with no real time passing. Positions and seek targets
 * are microseconds of recording time, while waits and due delays are milliseconds of wall time.
 * The speed divides the wait: at 2x, a chunk 1000000 µs ahead is due in 500 ms.
 */
#include "ReplayClock.h"

#include <QtTest>

// Each row is a small script run on a hand-driven clock:
//   "seek U" "speed S" "pause" "resume" "wait MS"
//   "pos U" (the position must be U) "due U MS" (U must be due in MS, -1 = never)
class ReplayClockTest : public QObject
{
    Q_OBJECT

private slots:
    void followsTheScript_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("1x runs with the wall clock")
            << "seek 1000000; wait 250; pos 1250000; due 1500000 250; due 1250000 0";
        QTest::newRow("past chunks are due at once") << "seek 1000000; due 10 0; due 1000000 0";
        QTest::newRow("2x halves the waits") << "speed 2; seek 0; due 1000000 500; wait 100; pos 200000";
        QTest::newRow("10x") << "speed 10; seek 0; due 1000000 100; wait 50; pos 500000";
        // A chunk 1 µs ahead still gives 1 ms, and 1001 µs gives 2 ms, so delays round up to whole
        // milliseconds.
        QTest::newRow("a partial millisecond is waited in full") << "seek 0; due 1 1; due 1001 2";
        // Speed 0 is the maximum rate here: every time is due at once, and waiting moves nothing,
        // so the position stays at 5.
        QTest::newRow("max makes everything due") << "speed 0; seek 5; due 999999999 0; wait 100; pos 5";
        QTest::newRow("pause holds the position and nothing is due")
            << "seek 0; wait 100; pause; wait 5000; pos 100000; due 200000 -1";
        QTest::newRow("resume goes on where it stopped")
            << "seek 0; wait 100; pause; wait 5000; resume; due 200000 100; wait 40; pos 140000";
        QTest::newRow("a second pause or resume changes nothing")
            << "seek 0; pause; pause; wait 10; resume; resume; wait 10; pos 10000";
        // After 100 ms at 1x the position is 100000, and 10 ms at 10x adds another 100000.
        QTest::newRow("a new speed starts from the current position")
            << "seek 0; wait 100; speed 10; pos 100000; wait 10; pos 200000; due 300000 10";
        QTest::newRow("back from max waits from where it was put")
            << "speed 0; seek 7000000; wait 300; speed 1; pos 7000000; due 7500000 500";
        QTest::newRow("speed change while paused stays paused")
            << "seek 0; pause; speed 2; wait 100; pos 0; resume; wait 100; pos 200000";
        QTest::newRow("seek while paused moves and stays paused")
            << "seek 0; pause; seek 9000000; wait 100; pos 9000000; due 9000001 -1";
        QTest::newRow("seek backwards") << "seek 5000000; wait 100; seek 1000000; pos 1000000; due 1100000 100";
    }
    void followsTheScript()
    {
        QFETCH(QString, script);
        // The clock reads now by reference through the lambda, so a "wait" step moves it.
        qint64 now = 1000; // any start: only differences count
        ReplayClock clock([&now] { return now; });
        for (const QString& step : script.split(';', Qt::SkipEmptyParts)) {
            // simplified() drops the space left after each ';', so the first word is the
            // operation.
            const QStringList word = step.simplified().split(' ');
            const QString op = word.at(0);
            const auto arg = [&word](int i) { return word.at(i).toLongLong(); };
            if (op == "seek")
                clock.seek(arg(1));
            else if (op == "speed")
                clock.setSpeed(int(arg(1)));
            else if (op == "pause")
                clock.pause();
            else if (op == "resume")
                clock.resume();
            else if (op == "wait")
                now += arg(1);
            else if (op == "pos")
                QCOMPARE(clock.position(), arg(1));
            else if (op == "due")
                QCOMPARE(clock.msUntil(arg(1)), arg(2));
            else
                QFAIL(qPrintable("unknown step " + op));
        }
    }
};

QTEST_GUILESS_MAIN(ReplayClockTest)
#include "tst_replayclock.moc"
