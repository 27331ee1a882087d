/*
 * Tests the data behind the tracking charts without any window: SampleSeries bounds its samples,
 * keeps them in time order and thins a requested span to the lowest and highest sample of each
 * slice; TrackingRecord keys one series by channel word and figure, up to a fixed number of
 * series; TrackingCsv writes every recorded sample as one time-ordered CSV. Each slot builds its
 * own series or record, so tests share no state; csvLines turns a written record into its lines.
 */
#include "SampleSeries.h"
#include "TrackingCsv.h"
#include "TrackingRecord.h"

#include <QBuffer>
#include <QtTest>

// The record behind the tracking window: bounded series, the thinning of
// what a chart draws, and the CSV export of everything recorded.
class TrackingDataTest : public QObject
{
    Q_OBJECT

private:
    // A failed write gives an empty list, which never equals an expected list because that always
    // holds the header; skipping empty parts keeps a final newline from adding a line.
    static QStringList csvLines(const TrackingRecord& record)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!TrackingCsv::write(record, buffer))
            return {};
        return QString::fromUtf8(buffer.data()).split('\n', Qt::SkipEmptyParts);
    }

private slots:
    void seriesForgetsTheOldestBeyondItsCapacity()
    {
        SampleSeries series(80);
        for (int i = 0; i < 1000; ++i)
            series.append(i * 1000, i);
        // With capacity 80 and 1000 appends, the lower bound 80 - 80 / 8 - 1 = 69 still passes if
        // the series drops up to an eighth of its samples at once.
        QVERIFY(series.size() <= 80);
        QVERIFY(series.size() > 80 - 80 / 8 - 1);
        QCOMPARE(series.at(series.size() - 1), QPointF(999000, 999));
        // What is kept is the newest, without a gap.
        for (int i = 1; i < series.size(); ++i)
            QCOMPARE(series.at(i).x() - series.at(i - 1).x(), 1000.0);
    }

    void seriesStaysInTimeOrder()
    {
        // A clock set back must not break the searches of the chart.
        SampleSeries series(10);
        // The second sample carries an earlier time, yet is read back at 5000 with its own value,
        // so stored times never go down.
        series.append(5000, 1);
        series.append(3000, 2);
        QCOMPARE(series.at(1), QPointF(5000, 2));
    }

    void visibleSamples_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<int>("buckets");
        QTest::addColumn<int>("expected");

        // One sample a second from t = 0 s to t = count - 1 s.
        QTest::newRow("all of a few") << 600 << 0.0 << 599000.0 << 1000 << 600;
        QTest::newRow("the last minute") << 600 << 540000.0 << 599000.0 << 1000 << 60;
        QTest::newRow("bounds are inclusive") << 600 << 1000.0 << 3000.0 << 1000 << 3;
        QTest::newRow("before the first") << 600 << -5000.0 << -1000.0 << 1000 << 0;
        QTest::newRow("after the last") << 600 << 600000.0 << 700000.0 << 1000 << 0;
        QTest::newRow("reversed span") << 600 << 3000.0 << 1000.0 << 1000 << 0;
        QTest::newRow("exactly two a bucket") << 2000 << 0.0 << 1999000.0 << 1000 << 2000;
        QTest::newRow("a day thinned") << 86400 << 0.0 << 86399000.0 << 1000 << 2000;
    }

    void visibleSamples()
    {
        QFETCH(int, count);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(int, buckets);
        QFETCH(int, expected);
        SampleSeries series(count);
        for (int i = 0; i < count; ++i)
            series.append(qint64(i) * 1000, i % 7);
        const QVector<QPointF> shown = series.visible(from, to, buckets);
        QCOMPARE(shown.size(), expected);
        // Shown points must rise strictly in time and stay inside [from, to].
        for (int i = 1; i < shown.size(); ++i)
            QVERIFY(shown.at(i - 1).x() < shown.at(i).x());
        for (const QPointF& p : shown)
            QVERIFY(p.x() >= from && p.x() <= to);
    }

    void thinningKeepsSpikes()
    {
        // A flat series at 50: each slice's lowest and highest are the same sample, hence at most
        // one point per slice.
        SampleSeries series(86400);
        for (int i = 0; i < 86400; ++i)
            series.append(qint64(i) * 1000, 50);
        // One sample: a drop-out and a burst in the middle of a day.
        SampleSeries spiky(86400);
        for (int i = 0; i < 86400; ++i)
            spiky.append(qint64(i) * 1000, i == 40000 ? 0 : i == 40001 ? 200 : 50);
        // 500 slices of about 172.8 samples; at most a lowest and a highest each gives the bound
        // of 1000, and the slice holding samples 40000 and 40001 must show both the 0 and the 200.
        const QVector<QPointF> shown = spiky.visible(0, 86399000, 500);
        QVERIFY(shown.size() <= 1000);
        QVERIFY(shown.contains(QPointF(40000000, 0)));
        QVERIFY(shown.contains(QPointF(40001000, 200)));
        QCOMPARE(shown.first().x(), 0.0);
        // A flat line stays one point per slice, never more.
        QVERIFY(series.visible(0, 86399000, 500).size() <= 500);
    }

    // The thinning takes whole runs of samples from summaries kept as they
    // arrive; after the oldest were forgotten it must still show exactly the
    // lowest and highest of each slice, as a series holding only the kept
    // samples does, for slices that cut runs anywhere.
    void thinningAfterForgetting_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<int>("buckets");
        QTest::newRow("what is kept, 200 slices") << 2000000.0 << 3011000.0 << 200;
        QTest::newRow("what is kept, 7 slices") << 2000000.0 << 3011000.0 << 7;
        QTest::newRow("an odd middle") << 2345678.0 << 2999999.0 << 33;
    }
    void thinningAfterForgetting()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(int, buckets);
        // Capacity 1000 with 3011 appends forces forgetting; every 13th sample is raised by 1000
        // so highs fall at scattered places, often across slice edges.
        SampleSeries series(1000);
        for (int i = 0; i < 3011; ++i)
            series.append(qint64(i) * 1000, (i * 7919) % 101 + (i % 13 == 0 ? 1000 : 0));
        // Every kept sample scanned, slice by slice.
        QVector<QPointF> expected;
        // For the first row, (3011000 - 2000000) / 200 gives slices of 5055 ms.
        const double width = (to - from) / buckets;
        for (int bucket = 0; bucket < buckets; ++bucket) {
            const double begin = from + bucket * width;
            const double end = bucket == buckets - 1 ? to : from + (bucket + 1) * width;
            int low = -1;
            int high = -1;
            for (int i = 0; i < series.size(); ++i) {
                const QPointF& p = series.at(i);
                // The first slice includes from; later ones exclude their begin, so a sample on an
                // edge belongs only to the earlier slice.
                if (p.x() < from || p.x() > end || (bucket > 0 && p.x() <= begin))
                    continue;
                // Strict comparisons keep the earliest of equal values.
                if (low < 0 || p.y() < series.at(low).y())
                    low = i;
                if (high < 0 || p.y() > series.at(high).y())
                    high = i;
            }
            // An empty slice adds no point.
            if (low < 0)
                continue;
            // The lower index goes first so the pair stays in time order; a slice whose lowest is
            // also its highest adds one point.
            expected << series.at(qMin(low, high));
            if (low != high)
                expected << series.at(qMax(low, high));
        }
        QCOMPARE(series.visible(from, to, buckets), expected);
    }

    void recordKeepsOneSeriesPerChannelAndFigure()
    {
        // Series are keyed by channel word and figure together; the empty channel word of DISTANCE
        // is a key of its own, making four series.
        TrackingRecord record(100);
        QVERIFY(record.append("CH2", "RMS", 1000, 70));
        QVERIFY(record.append("CH2", "LEVEL", 1000, 200));
        QVERIFY(record.append("CH3", "RMS", 1000, 60));
        QVERIFY(record.append("CH2", "RMS", 2000, 71));
        QVERIFY(record.append("", "DISTANCE", 1500, 154.03));
        QCOMPARE(record.seriesCount(), 4);
        QCOMPARE(record.series(record.indexOf("CH2", "RMS")).samples.size(), 2);
        QCOMPARE(record.indexOf("CH9", "RMS"), -1);
        // The earliest time is taken across all series, and -1 once the record is empty.
        QCOMPARE(record.earliestMs(), 1000);
        record.clear();
        QCOMPARE(record.seriesCount(), 0);
        QCOMPARE(record.earliestMs(), -1);
    }

    void recordRefusesEndlessNewChannelWords()
    {
        TrackingRecord record(10);
        // After MaxSeries distinct channel words, a new one is refused with false and adds no
        // series.
        for (int i = 0; i < TrackingRecord::MaxSeries; ++i)
            QVERIFY(record.append(QString("CH%1").arg(i), "RMS", 1000, 1));
        QVERIFY(!record.append("CHX", "RMS", 1000, 1));
        QCOMPARE(record.seriesCount(), TrackingRecord::MaxSeries);
        // Known series still take samples.
        QVERIFY(record.append("CH0", "RMS", 2000, 2));
    }

    void csv_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("figure");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("line");

        // Times are written in UTC with milliseconds.
        const QString t = "2026-01-02T03:04:05.678Z";
        QTest::newRow("plain") << "CH2" << "RMS" << 70.0 << t + ",CH2,RMS,70";
        // Values are written without trailing zeros or exponent, and fractions are kept; a channel
        // word with a comma is quoted, and a quote inside is doubled.
        QTest::newRow("no channel word") << "" << "DISTANCE" << 154.029 << t + ",,DISTANCE,154.029";
        QTest::newRow("fraction kept") << "" << "DISTANCE" << 1234.5678 << t + ",,DISTANCE,1234.5678";
        QTest::newRow("large") << "CH1" << "L2RBITRATE" << 12000000.0 << t + ",CH1,L2RBITRATE,12000000";
        QTest::newRow("negative") << "CH1" << "RMS" << -3.0 << t + ",CH1,RMS,-3";
        QTest::newRow("comma in channel word") << "CH,2" << "RMS" << 1.0 << t + ",\"CH,2\",RMS,1";
        QTest::newRow("quote in channel word") << "CH\"2" << "RMS" << 1.0 << t + ",\"CH\"\"2\",RMS,1";
    }

    void csv()
    {
        QFETCH(QString, channel);
        QFETCH(QString, figure);
        QFETCH(double, value);
        QFETCH(QString, line);
        TrackingRecord record;
        // Built in UTC so the expected line does not depend on the local time zone.
        const qint64 time = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678), Qt::UTC).toMSecsSinceEpoch();
        record.append(channel, figure, time, value);
        QCOMPARE(csvLines(record), QStringList({ TrackingCsv::Header, line }));
    }

    void csvMergesAllSeriesInTimeOrder()
    {
        TrackingRecord record;
        record.append("CH2", "RMS", 1000, 1);
        record.append("CH2", "RMS", 3000, 3);
        record.append("", "DISTANCE", 2000, 2);
        record.append("CH2", "LEVEL", 1000, 10);
        record.append("", "DISTANCE", 4000, 4);
        const QStringList lines = csvLines(record);
        // The header plus one line per sample, five here.
        QCOMPARE(lines.size(), 6);
        QStringList values;
        for (const QString& line : lines.mid(1))
            values << line.section(',', 1);
        // On equal times the series seen first comes first.
        QCOMPARE(values, QStringList({ "CH2,RMS,1", "CH2,LEVEL,10", ",DISTANCE,2", "CH2,RMS,3", ",DISTANCE,4" }));
    }

    void csvOfNothingIsTheHeader()
    {
        // An empty record still writes the header.
        QCOMPARE(csvLines(TrackingRecord()), QStringList({ TrackingCsv::Header }));
    }
};

// Runs without widgets; only data classes are tested.
QTEST_GUILESS_MAIN(TrackingDataTest)
#include "tst_trackingdata.moc"
