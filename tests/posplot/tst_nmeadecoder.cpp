/*
 * Checks NmeaSentence framing and checksums, then NmeaDecoder on single lines. Each line comes out
 * Used, Ignored or Dropped, and only Dropped carries a reason. A part the line gives is written
 * with the arrival time passed to decode; parts it does not give stay NaN with time -1. Further
 * tests cover state surviving a dropped line, the date carried from RMC into GGA, the staleness
 * limit, and the describe text.
 */
#include "NmeaDecoder.h"
#include "NmeaSentence.h"

#include <QtTest>

// What a line from a ship's sensor does to the vessel's state: good sentences
// give their values, everything else is dropped with a reason and leaves the
// state as it was.
class NmeaDecoderTest : public QObject
{
    Q_OBJECT

private slots:
    void checksum_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("sum");
        // The sum is two upper-case hex digits; for "AB", 0x41 XOR 0x42 = 0x03, which keeps its
        // leading zero, and an empty body gives 00.
        QTest::newRow("GGA") << QByteArray("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") << QByteArray("47");
        QTest::newRow("HDT") << QByteArray("HEHDT,274.07,T") << QByteArray("19");
        QTest::newRow("letters") << QByteArray("HEHDT,274.3,T") << QByteArray("2D");
        QTest::newRow("one leading zero") << QByteArray("AB") << QByteArray("03");
        QTest::newRow("empty") << QByteArray() << QByteArray("00");
    }

    void checksum()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, sum);
        QCOMPARE(NmeaSentence::checksum(body), sum);
        const QByteArray line = NmeaSentence::compose(body);
        // compose wraps the body as $body*sum followed by CR LF.
        QCOMPARE(line, '$' + body + '*' + sum + "\r\n");
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("outcome");
        // An empty reason matches any reason, since every string contains the empty string.
        QTest::addColumn<QString>("reason");   // a part of it
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("heading");
        QTest::addColumn<double>("pitch");
        QTest::addColumn<double>("roll");

        // NaN marks a value the row expects the state not to hold.
        const double n = qQNaN();
        const auto good = [](const char* body) { return NmeaSentence::compose(body); };
        const int used = NmeaDecoder::Used;
        const int dropped = NmeaDecoder::Dropped;
        const int ignored = NmeaDecoder::Ignored;

        // 4807.038 is 48° + 7.038/60 = 48.1173, and 01131.000 is 11° + 31/60 ≈ 11.516667.
        QTest::newRow("GGA north east") << good("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")
                                        << used << QString() << 48.1173 << 11.516666666666667 << n << n << n;
        // S and W make the values negative: 33 + 45.12/60 = 33.752 and 151 + 12.6/60 = 151.21.
        QTest::newRow("GGA south west, GN talker") << good("GNGGA,000001.50,3345.1200,S,15112.6000,W,2,10,1.0,3.0,M,,M,,")
                                                   << used << QString() << -33.752 << -151.21 << n << n << n;
        QTest::newRow("GGA without line end") << good("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,").trimmed()
                                              << used << QString() << 48.1173 << 11.516666666666667 << n << n << n;
        QTest::newRow("RMC") << good("GPRMC,225446,A,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E")
                             << used << QString() << 49.274166666666666 << -123.18533333333333 << n << n << n;
        QTest::newRow("HDT") << good("HEHDT,274.07,T") << used << QString() << n << n << 274.07 << n << n;
        // A true heading of 360 is stored as 0.
        QTest::newRow("HDT 360 is north") << good("HEHDT,360.0,T") << used << QString() << n << n << 0.0 << n << n;
        QTest::newRow("XDR attitude") << good("YXXDR,A,-1.5,D,PTCH,A,2.25,D,ROLL")
                                      << used << QString() << n << n << n << -1.5 << 2.25;
        // The transducer names, not their order, decide pitch and roll, and the long name PITCH is
        // accepted too.
        QTest::newRow("XDR long names, other order") << good("IIXDR,A,3.0,D,ROLL,A,0.5,D,PITCH")
                                                     << used << QString() << n << n << n << 0.5 << 3.0;
        QTest::newRow("lower-case checksum") << QByteArray("$HEHDT,274.3,T*2d\r\n")
                                             << used << QString() << n << n << 274.3 << n << n;

        // Ignored rows are well formed but carry nothing the state uses; they leave no reason.
        QTest::newRow("VTG is not read") << good("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K") << ignored << QString() << n << n << n << n << n;
        QTest::newRow("XDR of a thermometer") << good("IIXDR,C,19.5,C,AIR") << ignored << QString() << n << n << n << n << n;

        QTest::newRow("wrong checksum") << QByteArray("$HEHDT,274.07,T*18\r\n") << dropped << "wrong checksum" << n << n << n << n << n;
        QTest::newRow("truncated") << QByteArray("$GPGGA,123519,4807.038,N,0113") << dropped << "no checksum" << n << n << n << n << n;
        QTest::newRow("no checksum digits") << QByteArray("$HEHDT,274.07,T*\r\n") << dropped << "two hex" << n << n << n << n << n;
        QTest::newRow("no $") << good("HEHDT,274.07,T").mid(1) << dropped << "no \"$\"" << n << n << n << n << n;
        QTest::newRow("bad talker") << good("g1HDT,274.07,T") << dropped << "bad talker" << n << n << n << n << n;
        QTest::newRow("digit talker") << good("12HDT,274.07,T") << dropped << "bad talker" << n << n << n << n << n;
        QTest::newRow("bad type") << good("HEhdt,274.07,T") << dropped << "bad sentence type" << n << n << n << n << n;
        QTest::newRow("short address") << good("HDT,274.07,T") << dropped << "bad address" << n << n << n << n << n;
        QTest::newRow("proprietary") << good("PXYZA,1,2") << dropped << "proprietary" << n << n << n << n << n;
        QTest::newRow("lat 91") << good("GPGGA,123519,9100.000,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")
                                << dropped << "latitude" << n << n << n << n << n;
        QTest::newRow("lon 181") << good("GPGGA,123519,4807.038,N,18100.000,E,1,08,0.9,545.4,M,46.9,M,,")
                                 << dropped << "longitude" << n << n << n << n << n;
        // Minutes must stay below 60, so 4860.000 is refused even though 48 + 60/60 = 49 would be
        // in range.
        QTest::newRow("minutes 60") << good("GPGGA,123519,4860.000,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")
                                    << dropped << "latitude" << n << n << n << n << n;
        QTest::newRow("no hemisphere") << good("GPGGA,123519,4807.038,,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")
                                       << dropped << "latitude" << n << n << n << n << n;
        QTest::newRow("degrees in the wrong place") << good("GPGGA,123519,48.07038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")
                                                    << dropped << "latitude" << n << n << n << n << n;
        QTest::newRow("empty fields") << good("GPGGA,,,,,,,,,,,,,,") << dropped << "without a fix" << n << n << n << n << n;
        QTest::newRow("fix but empty position") << good("GPGGA,123519,,,,,1,08,0.9,545.4,M,46.9,M,,")
                                                << dropped << "no position" << n << n << n << n << n;
        QTest::newRow("GGA quality 0") << good("GPGGA,123519,4807.038,N,01131.000,E,0,00,,,M,,M,,")
                                       << dropped << "without a fix" << n << n << n << n << n;
        QTest::newRow("GGA too few fields") << good("GPGGA,123519,4807.038,N,01131.000,E,1")
                                            << dropped << "fields" << n << n << n << n << n;
        // 127519 has 75 minutes, so the time is refused; in the next RMC row, day 32 and month 13
        // make the date invalid.
        QTest::newRow("GGA bad time") << good("GPGGA,127519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")
                                      << dropped << "no time" << n << n << n << n << n;
        QTest::newRow("RMC void") << good("GPRMC,225446,V,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E")
                                  << dropped << "without a fix" << n << n << n << n << n;
        QTest::newRow("RMC bad date") << good("GPRMC,225446,A,4916.45,N,12311.12,W,000.5,054.7,321394,020.3,E")
                                      << dropped << "no date" << n << n << n << n << n;
        QTest::newRow("heading 400") << good("HEHDT,400.0,T") << dropped << "out of range" << n << n << n << n << n;
        QTest::newRow("heading negative") << good("HEHDT,-5.0,T") << dropped << "out of range" << n << n << n << n << n;
        QTest::newRow("heading not a number") << good("HEHDT,north,T") << dropped << "out of range" << n << n << n << n << n;
        QTest::newRow("heading empty") << good("HEHDT,,T") << dropped << "without a heading" << n << n << n << n << n;
        QTest::newRow("magnetic heading in HDT") << good("HEHDT,274.07,M") << dropped << "not marked true" << n << n << n << n << n;
        QTest::newRow("pitch 95") << good("YXXDR,A,95.0,D,PTCH,A,2.25,D,ROLL") << dropped << "out of range" << n << n << n << n << n;
        QTest::newRow("roll in radians") << good("YXXDR,A,1.0,D,PTCH,A,0.1,R,ROLL") << dropped << "degrees" << n << n << n << n << n;
        QTest::newRow("pitch without roll") << good("YXXDR,A,1.0,D,PTCH") << dropped << "only one" << n << n << n << n << n;
        // Sixty-four generated bytes; the first row only needs the line dropped for any reason.
        QByteArray junk;
        for (int i = 0; i < 64; ++i)
            junk += char(i * 37 + 11);
        QTest::newRow("binary junk") << junk << dropped << QString() << n << n << n << n << n;
        // The same bytes framed with $ and *00 must be refused as not printable.
        QTest::newRow("binary behind $") << '$' + junk + "*00" << dropped << "not printable" << n << n << n << n << n;
        QTest::newRow("10 KB line") << good("GPTXT," + QByteArray(10 * 1024, 'A')) << dropped << "too long" << n << n << n << n << n;
        QTest::newRow("empty line") << QByteArray("\r\n") << dropped << "empty" << n << n << n << n << n;
    }

    void decode()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, outcome);
        QFETCH(QString, reason);

        NmeaDecoder decoder;
        VesselState state;
        // Every row decodes at time 1000, which the arrival-time checks below expect.
        QCOMPARE(int(decoder.decode(line, state, 1000)), outcome);
        QVERIFY2(decoder.reason().contains(reason), qPrintable(decoder.reason()));
        QCOMPARE(decoder.reason().isEmpty(), outcome != NmeaDecoder::Dropped);

        // Two NaNs count as equal, so an absent value matches an absent expectation.
        const auto same = [](double a, double b) { return (qIsNaN(a) && qIsNaN(b)) || qAbs(a - b) < 1e-9; };
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(double, heading);
        QFETCH(double, pitch);
        QFETCH(double, roll);
        QVERIFY2(same(state.latitude, latitude), qPrintable(QString::number(state.latitude, 'f', 9)));
        QVERIFY2(same(state.longitude, longitude), qPrintable(QString::number(state.longitude, 'f', 9)));
        QVERIFY2(same(state.heading, heading), qPrintable(QString::number(state.heading)));
        QVERIFY2(same(state.pitch, pitch), qPrintable(QString::number(state.pitch)));
        QVERIFY2(same(state.roll, roll), qPrintable(QString::number(state.roll)));
        // Each part carries its own arrival time, and only the parts it gave.
        QCOMPARE(state.positionAt, qIsNaN(latitude) ? -1 : 1000);
        QCOMPARE(state.headingAt, qIsNaN(heading) ? -1 : 1000);
        // Pitch stands for the attitude time, since pitch and roll come and go together.
        QCOMPARE(state.attitudeAt, qIsNaN(pitch) ? -1 : 1000);
    }

    // A dropped sentence leaves what good ones said before it.
    void badSentenceKeepsState()
    {
        NmeaDecoder decoder;
        VesselState state;
        QCOMPARE(decoder.decode(NmeaSentence::compose("HEHDT,10.0,T"), state, 5), NmeaDecoder::Used);
        // HDT 400 is dropped, so the earlier heading of 10 and its time 5 stay.
        QCOMPARE(decoder.decode(NmeaSentence::compose("HEHDT,400.0,T"), state, 6), NmeaDecoder::Dropped);
        QCOMPARE(state.heading, 10.0);
        QCOMPARE(state.headingAt, qint64(5));
    }

    // GGA has only a time of day: its date is the one the last RMC gave.
    void positionTime()
    {
        NmeaDecoder decoder;
        VesselState state;
        // RMC gives date and time; the GGA that follows supplies only a time of day, combined with
        // the RMC date.
        decoder.decode(NmeaSentence::compose("GPRMC,235959.50,A,4916.45,N,12311.12,W,000.5,054.7,131226,020.3,E"), state, 1);
        QCOMPARE(state.positionTime, QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59, 500), Qt::UTC));
        decoder.decode(NmeaSentence::compose("GPGGA,101010.25,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), state, 2);
        QCOMPARE(state.positionTime, QDateTime(QDate(2026, 12, 13), QTime(10, 10, 10, 250), Qt::UTC));
        QCOMPARE(state.positionTime.timeSpec(), Qt::UTC);
    }

    void staleness_data()
    {
        QTest::addColumn<qint64>("at");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<bool>("known");
        // Ages up to and including 3000 ms count as known; 3001 does not, and -1 never does.
        QTest::newRow("just arrived") << qint64(1000) << qint64(1000) << true;
        QTest::newRow("at the limit") << qint64(1000) << qint64(4000) << true;
        QTest::newRow("past the limit") << qint64(1000) << qint64(4001) << false;
        QTest::newRow("never arrived") << qint64(-1) << qint64(0) << false;
    }

    void staleness()
    {
        QFETCH(qint64, at);
        QFETCH(qint64, now);
        QFETCH(bool, known);
        VesselState state;
        if (at >= 0) {
            // Every value is set, so only the arrival times decide the outcome.
            state.latitude = state.longitude = state.heading = state.pitch = state.roll = 1;
            state.positionAt = state.headingAt = state.attitudeAt = at;
        }
        QCOMPARE(state.hasPosition(now, 3000), known);
        QCOMPARE(state.hasHeading(now, 3000), known);
        QCOMPARE(state.hasAttitude(now, 3000), known);
    }

    void describe_data()
    {
        QTest::addColumn<qint64>("now");
        QTest::addColumn<bool>("attitude");
        QTest::addColumn<QString>("text");
        // Positions show six decimals with hemisphere letters, and angles show one decimal.
        // Attitude is left out when it never arrived. At 9500, each part is 8500 ms old, shown as
        // "8 s".
        QTest::newRow("all fresh") << qint64(1000) << true << "33.752000° S, 151.210000° W, heading 0.5°, pitch -1.5°, roll 2.0°";
        QTest::newRow("no attitude sensor") << qint64(1000) << false << "33.752000° S, 151.210000° W, heading 0.5°";
        QTest::newRow("all stale") << qint64(9500) << true
                                   << "position stale (8 s old), heading stale (8 s old), attitude stale (8 s old)";
    }

    void describe()
    {
        QFETCH(qint64, now);
        QFETCH(bool, attitude);
        QFETCH(QString, text);
        VesselState state;
        // A fresh state lists position and heading as missing but says nothing of attitude.
        QCOMPARE(state.describe(0, 3000), QString("no position, no heading"));
        state.latitude = -33.752;
        state.longitude = -151.21;
        state.heading = 0.5;
        state.positionAt = state.headingAt = 1000;
        if (attitude) {
            state.pitch = -1.5;
            state.roll = 2;
            state.attitudeAt = 1000;
        }
        QCOMPARE(state.describe(now, 3000), text);
    }
};

// Only a core application is created; nothing here needs widgets.
QTEST_GUILESS_MAIN(NmeaDecoderTest)
#include "tst_nmeadecoder.moc"
