/*
 * Tests the answer-line scanner, which takes chunks of received bytes, cuts answer lines out of
 * them and emits one signal for each answer it understands, leaving the rest of each chunk as user
 * data. Each test feeds chunks through feed() and records the scanner's signals as texts with
 * SignalRecorder. It then compares the leftover bytes, the per-call results and the events with
 * expected lists. The diagnostics tests check the messages a MessageLog captured instead.
 * answerLine builds a whole line from a name and a payload, so most table rows give only those
 * two.
 */
#include "BackEscSeqProcessor.h"
#include "MessageLog.h"
#include "ModemProtocol.h"
#include "SignalRecorder.h"

#include <QRandomGenerator>
#include <QtTest>

using ModemProtocol::answerLine;

class BackEscSeqProcessorTest : public QObject
{
    Q_OBJECT

private:
    // Feeds `chunks` one call each; returns what was left of each chunk, and
    // the results of the calls as a string of "t" and "f".
    static QList<QByteArray> feed(BackEscSeqProcessor& p, const QList<QByteArray>& chunks, QString* results = nullptr)
    {
        QList<QByteArray> outputs;
        // The loop variable is a copy, so process() can strip answer lines out of it in place
        // while the caller's list is left untouched.
        for (QByteArray chunk : chunks) {
            // True when a line was completed during this call, even if it gave no signal: the
            // "payload holding an answer line" row records "t" with no events.
            const bool completed = p.process(chunk);
            if (results)
                *results += completed ? 't' : 'f';
            outputs << chunk;
        }
        return outputs;
    }

    // One whole line in one chunk, on a fresh scanner; returns only the signal texts.
    static QStringList decode(const QByteArray& line)
    {
        BackEscSeqProcessor p(nullptr);
        SignalRecorder r(&p);
        feed(p, { line });
        return r.events;
    }

private slots:
    void initTestCase()
    {
        // Gives QList<int> the type id that the recorder's text() compares against, so such
        // arguments print as space-separated numbers like "10 20".
        qRegisterMetaType<QList<int>>();
        // Off by default; the diagnostics below include the trace of answers.
        QLoggingCategory::setFilterRules("oxa.modem.trace.debug=true");
    }

    // Answer lines are cut out wherever the chunks end; "+" bytes that may
    // start a prefix wait for the next chunk and then come back in order.
    void chunks_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("outputs");
        QTest::addColumn<QStringList>("events");
        // One letter per chunk, "t" or "f", from feed().
        QTest::addColumn<QString>("results");

        // Trace: the first "+" of "ab+" is held and "ab" is left; the second chunk completes the
        // prefix and header, so nothing is left; "\r\n" ends the line, so only the third call
        // returns true.
        QTest::newRow("line over three chunks")
            << QList<QByteArray> { "ab+", "++AT?AL:1:5", "\r\n" } << QList<QByteArray> { "ab", "", "" }
            << QStringList { "localAddressAvailable(5)" } << "fft";
        // A "+" followed within the same chunk by another byte cannot start a prefix, so it stays
        // in place.
        QTest::newRow("lone plus") << QList<QByteArray> { "a+b" } << QList<QByteArray> { "a+b" } << QStringList()
                                   << "f";
        // "++" at the end of a chunk might grow into "+++", so it is held; "c" shows it does not,
        // and the held bytes come back in front of it.
        QTest::newRow("held plus comes back late")
            << QList<QByteArray> { "a++", "c" } << QList<QByteArray> { "a", "++c" } << QStringList() << "ff";
        // Of four "+" in a row, only the last three form the prefix. A bare "\n" ends the line
        // too.
        QTest::newRow("four plus: the first is data")
            << QList<QByteArray> { "x++++AT?T:2:10\ny" } << QList<QByteArray> { "x+y" }
            << QStringList { "propagationTimeAvailable(10)" } << "t";
        QTest::newRow("T bytes skipped") << QList<QByteArray> { "+++ATTT?AL:1:3\n" } << QList<QByteArray> { "" }
                                         << QStringList { "localAddressAvailable(3)" } << "t";
        QTest::newRow("carriage returns before the line feed")
            << QList<QByteArray> { "+++AT?AL:1:7\r\r\r\nz" } << QList<QByteArray> { "z" }
            << QStringList { "localAddressAvailable(7)" } << "t";
        QTest::newRow("data between two lines")
            << QList<QByteArray> { "a+++AT?AL:1:1\r\nb+++AT?AR:2:42\r\nc" } << QList<QByteArray> { "abc" }
            << QStringList { "localAddressAvailable(1)", "remoteAddressAvailable(42)" } << "t";
        // The two held "+" and the second chunk's "+++" make five in a row; as with four, only the
        // last three are the prefix, so the held pair comes back as data in the second chunk's
        // output.
        QTest::newRow("line between a pair and its dash")
            << QList<QByteArray> { "a++", "+++AT?AL:1:1\r\n", "-b" } << QList<QByteArray> { "a", "++", "-b" }
            << QStringList { "localAddressAvailable(1)" } << "ftf";
        // The payload is taken by count, line feed included, before any
        // terminator is looked for.
        QTest::newRow("length beyond the payload")
            << QList<QByteArray> { "+++AT?AL:3:5\nz", "\r\nq" } << QList<QByteArray> { "", "q" }
            << QStringList { "localAddressAvailable(0)" } << "ft";
        // The empty name is followed by a count of 13, which covers the whole embedded line up to
        // its "\n". Those 13 bytes are taken as payload without being scanned; the next "\n" ends
        // the line. That notification is unknown, so no signal is emitted.
        QTest::newRow("payload holding an answer line")
            << QList<QByteArray> { "+++AT:13:+++AT?AL:1:1\n\na" } << QList<QByteArray> { "a" } << QStringList()
            << "t";
    }
    void chunks()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, outputs);
        QFETCH(QStringList, events);
        QFETCH(QString, results);
        BackEscSeqProcessor p(nullptr);
        SignalRecorder recorder(&p);
        QString got;
        // Each row runs on its own scanner and recorder, so no held bytes or events carry over
        // between rows.
        QCOMPARE(feed(p, chunks, &got), outputs);
        QCOMPARE(got, results);
        QCOMPARE(recorder.events, events);
    }

    // Every answer name and notification the driver understands, and the
    // payloads it refuses (no signal).
    void answers_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QStringList>("events");

        // The first two words are the link status; the remaining numbers are the free space.
        QTest::newRow("?S") << QByteArray("?S") << QByteArray("CONNECTED IDLE 10 20")
                            << QStringList { "acousticLinkStatusAvailable(CONNECTED IDLE)",
                                             "bufferFreeSpaceAvailable(10 20)" };
        // "ONLINE" followed by a digit becomes "ONLINE STABLE", and the digit stays as the first
        // free-space number.
        QTest::newRow("?S ONLINE digit") << QByteArray("?S") << QByteArray("ONLINE 3 100 200")
                                         << QStringList { "acousticLinkStatusAvailable(ONLINE STABLE)",
                                                          "bufferFreeSpaceAvailable(3 100 200)" };
        QTest::newRow("?S ONLINE word") << QByteArray("?S") << QByteArray("ONLINE X 5")
                                        << QStringList { "acousticLinkStatusAvailable(ONLINE X)",
                                                         "bufferFreeSpaceAvailable(5)" };
        // The empty part from the double space and the non-number "x" each count as 0.
        QTest::newRow("?S empty part") << QByteArray("?S") << QByteArray("A B  x")
                                       << QStringList { "acousticLinkStatusAvailable(A B)",
                                                        "bufferFreeSpaceAvailable(0 0)" };
        // With only two words there is nothing for the free space, and the answer is refused; its
        // diagnostic is checked in diagnostics_data.
        QTest::newRow("?S two words") << QByteArray("?S") << QByteArray("ONLINE STABLE") << QStringList();
        QTest::newRow("?AL") << QByteArray("?AL") << QByteArray("7") << QStringList { "localAddressAvailable(7)" };
        // A payload that is not a number still gives the signal, with 0.
        QTest::newRow("?AL not a number") << QByteArray("?AL") << QByteArray("x")
                                          << QStringList { "localAddressAvailable(0)" };
        QTest::newRow("*SENDIM OK") << QByteArray("*SENDIM") << QByteArray("OK")
                                    << QStringList { "instantMessageSentStatus(true)" };
        QTest::newRow("*SENDIM other") << QByteArray("*SENDIM") << QByteArray("FAILED")
                                       << QStringList { "instantMessageSentStatus(false)" };
        QTest::newRow("?ZL") << QByteArray("?ZL") << QByteArray("100 200")
                             << QStringList { "bufferSizeAvailable(100 200)" };
        QTest::newRow("?ZS") << QByteArray("?ZS") << QByteArray("2") << QStringList { "streamNumberAvailable(2)" };
        // The first word is the channel. RMS and each three-valued bitrate give a signal; the
        // unknown keys "X" and "a=b=c" give none.
        QTest::newRow("?X report") << QByteArray("?X") << QByteArray("ch2 RMS=1 L2RBITRATE=1,2,3 R2LBITRATE=4,5,6 X=1 a=b=c")
                                   << QStringList { "rmsAvailable(ch2,1)", "l2rBitrateAvailable(ch2,1,2,3)",
                                                    "r2lBitrateAvailable(ch2,4,5,6)" };
        // A bitrate with any other count of values is dropped, while the other keys in the report
        // still give their signals.
        QTest::newRow("?X bad bitrate") << QByteArray("?X") << QByteArray("ch1 RMS=5 LEVEL=7 L2RBITRATE=1,2 R2LBITRATE=1")
                                        << QStringList { "rmsAvailable(ch1,5)", "integrityLevelAvailable(ch1,7)" };
        // CRLF-separated lines with the empty ones left out; the recorder joins a QStringList with
        // "|".
        QTest::newRow("?X log") << QByteArray("?X") << QByteArray("line one\r\nline two\r\n\r\n")
                                << QStringList { "logAvailable(line one|line two)" };
        QTest::newRow("?X corrupted") << QByteArray("?X") << QByteArray(" RMS ") << QStringList();
        QTest::newRow("?UP") << QByteArray("?UP") << QByteArray("1,2,3.5,-4.25,5")
                             << QStringList { "usblAvailable(1,2,3.5,-4.25,5)" };
        // The recorder prints the number read from "1e3" as 1000.
        QTest::newRow("?UPX") << QByteArray("?UPX") << QByteArray("-1,0,0,1e3,2")
                              << QStringList { "usblAvailable(-1,0,0,1000,2)" };
        // Fewer than five values give no fix.
        QTest::newRow("?UP short") << QByteArray("?UP") << QByteArray("1,2,3") << QStringList();
        QTest::newRow("?T") << QByteArray("?T") << QByteArray("120") << QStringList { "propagationTimeAvailable(120)" };
        QTest::newRow("?AR") << QByteArray("?AR") << QByteArray("3") << QStringList { "remoteAddressAvailable(3)" };
        QTest::newRow("!AR OK") << QByteArray("!AR") << QByteArray("OK")
                                << QStringList { "remoteAddressSettingSucceed()" };
        QTest::newRow("!AR other") << QByteArray("!AR") << QByteArray("ERROR")
                                   << QStringList { "remoteAddressSettingFailed()" };
        QTest::newRow("?ZD1") << QByteArray("?ZD1") << QByteArray("100") << QStringList { "bytesDropped(100)" };
        // "^?" is an optional anchor to QRegExp: "ZD" and a digit anywhere.
        QTest::newRow("ZD2 anywhere") << QByteArray("x?ZD23") << QByteArray("5") << QStringList { "bytesDropped(5)" };
        QTest::newRow("?ZD without digit") << QByteArray("?ZD") << QByteArray("5") << QStringList();
        QTest::newRow("?CA") << QByteArray("?CA") << QByteArray("1500") << QStringList { "soundSpeedAvailable(1500)" };
        // An empty name marks a notification. The sender is the second field, and the message is
        // all that follows the fixed fields, so commas inside it are kept.
        QTest::newRow("RECVIM") << QByteArray() << QByteArray("RECVIM,5,1,2,ack,100,-50,3,4,0.5,hello, world")
                                << QStringList { "instantMessageAvailable(hello, world)",
                                                 "instantMessageReceived(1,hello, world)" };
        // Eight fields before the message are accepted as well as nine.
        QTest::newRow("RECVIM short") << QByteArray() << QByteArray("RECVIM,2,1,2,noack,100,-50,3,0.5,hi")
                                      << QStringList { "instantMessageAvailable(hi)", "instantMessageReceived(1,hi)" };
        QTest::newRow("RECVIM line feed") << QByteArray() << QByteArray("RECVIM,2,1,2,ack,1,2,3,4,5,a\nb")
                                          << QStringList { "instantMessageAvailable(a\nb)", "instantMessageReceived(1,a\nb)" };
        // The explicit size 30 keeps the zero byte; the size-less constructor would stop at it.
        // The message carries the zero byte through.
        QTest::newRow("RECVIM zero byte") << QByteArray() << QByteArray("RECVIM,2,1,2,ack,1,2,3,4,5,a\0b", 30)
                                          << QStringList { QString("instantMessageAvailable(a") + QChar(0) + "b)",
                                                           QString("instantMessageReceived(1,a") + QChar(0) + "b)" };
        QTest::newRow("?X log zero byte") << QByteArray("?X") << QByteArray("one\0\r\ntwo", 9)
                                          << QStringList { QString("logAvailable(one") + QChar(0) + "|two)" };
        QTest::newRow("RADDR") << QByteArray() << QByteArray("RADDR,12") << QStringList { "remoteAddressAvailable(12)" };
        // The address must be all digits, so a trailing byte refuses it.
        QTest::newRow("RADDR trailing") << QByteArray() << QByteArray("RADDR,12x") << QStringList();
        QTest::newRow("DROPCNT") << QByteArray() << QByteArray("DROPCNT,40") << QStringList { "bytesDropped(40)" };
        QTest::newRow("unknown notification") << QByteArray() << QByteArray("HELLO") << QStringList();
        QTest::newRow("unknown name") << QByteArray("?Q") << QByteArray("1") << QStringList();
        QTest::newRow("name after A") << QByteArray("X") << QByteArray("5") << QStringList();
    }
    void answers()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, payload);
        QFETCH(QStringList, events);
        QCOMPARE(decode(answerLine(name, payload)), events);
    }

    // The exact diagnostics of refused and unknown answers.
    void diagnostics_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("message");
        // Every answer is traced as its full name with the payload quoted, because initTestCase
        // turned the trace category on.
        QTest::newRow("answer") << answerLine("?AL", "5") << "answer(+++AT?AL)= \"5\"";
        // "A B" has no free-space part, which is refused as in the "?S two words" row.
        QTest::newRow("?S") << answerLine("?S", "A B") << "Corrupted AT?S answer";
        QTest::newRow("?S workaround") << answerLine("?S", "ONLINE 1 2") << "workaround: ONLINE -> ONLINE STABLE";
        QTest::newRow("?X") << answerLine("?X", "RMS") << "Corrupted ?X answer";
        QTest::newRow("L2R") << answerLine("?X", "c RMS=1 L2RBITRATE=1") << "Corrupted L2RBITRATE";
        QTest::newRow("R2L") << answerLine("?X", "c RMS=1 R2LBITRATE=1") << "Corrupted R2LBITRATE";
        QTest::newRow("USBL") << answerLine("?UPX", "1") << "Corrupted USBL information";
        QTest::newRow("!AR") << answerLine("!AR", "NO") << "remote address setting failed!";
        QTest::newRow("unknown") << answerLine("?Q", "1") << "Unknown backEscSeq= \"?Q\"";
        QTest::newRow("unknown notification") << answerLine("", "X") << "Unknown backEscSeq= \"\"";
        // A line feed inside the header aborts it; the message shows the bytes concerned in hex.
        QTest::newRow("line feed in name") << QByteArray("x+++AT?A\nyz")
                                           << "EscSeq found where it shouldn't be! [ \"780a797a\" ]";
        // The byte at the end of the counted payload is neither CR nor LF.
        QTest::newRow("wrong end") << QByteArray("+++AT?AL:1:5Xrest") << "Unknown end  \"58\"";
    }
    void diagnostics()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, message);
        MessageLog log;
        decode(line);
        // On failure, the whole log is printed.
        QVERIFY2(log.all().contains(message), qPrintable(log.all().join('\n')));
    }

    // A broken header is dropped and the bytes after it stay user data.
    void malformedLinesLeaveTheData_data()
    {
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<QByteArray>("output");
        // The header and the line feed that broke it are dropped, and the bytes on either side
        // stay data; no line was completed, so the call returns "f".
        QTest::newRow("line feed in name") << QByteArray("x+++AT?A\nyz") << QByteArray("xyz");
        QTest::newRow("wrong end") << QByteArray("a+++AT?AL:1:5Xrest") << QByteArray("arest");
    }
    void malformedLinesLeaveTheData()
    {
        QFETCH(QByteArray, chunk);
        QFETCH(QByteArray, output);
        BackEscSeqProcessor p(nullptr);
        SignalRecorder recorder(&p);
        QString results;
        QCOMPARE(feed(p, { chunk }, &results), QList<QByteArray> { output });
        QCOMPARE(results, QString("f"));
        QVERIFY(recorder.events.isEmpty());
    }

    // The 16-bit counter: the first answer after a reset only sets the
    // reference; a wrap past 65535 still gives the increase.
    void bytesSentCounter()
    {
        BackEscSeqProcessor p(nullptr);
        SignalRecorder recorder(&p);
        // The first 65530 only sets the reference, and the repeat adds 0 and gives no signal. Then
        // 4 wraps: 65536 - 65530 + 4 = 10.
        feed(p, { answerLine("?ZE", "65530"), answerLine("?ZE", "65530"), answerLine("?ZE", "4") });
        QCOMPARE(recorder.events, QStringList { "bytesSentAvailable(10)" });
        p.reset();
        // The recorder is not cleared, so events accumulate. After reset, 100 is only the
        // reference. 70000 is out of 16-bit range and acts as 0, so the increase wraps to 65536 -
        // 100 = 65436, and 1 after that gives 1.
        feed(p, { answerLine("?ZE", "100"), answerLine("?ZE", "70000"), answerLine("?ZE", "1") });
        QCOMPARE(recorder.events, QStringList({ "bytesSentAvailable(10)", "bytesSentAvailable(65436)",
                                                "bytesSentAvailable(1)" }));
    }

    // reset() drops a partly received line.
    void resetForgetsPartialLine()
    {
        BackEscSeqProcessor p(nullptr);
        SignalRecorder recorder(&p);
        // The header ends mid-field; it is held, and only "ab" comes out.
        QCOMPARE(feed(p, { "ab+++AT?AL:1:" }), QList<QByteArray> { "ab" });
        p.reset();
        // After reset, the rest of the earlier header is plain data and gives no signal.
        QCOMPARE(feed(p, { "5\r\ncd" }), QList<QByteArray> { "5\r\ncd" });
        QVERIFY(recorder.events.isEmpty());
    }

    // An answer line cut anywhere, also into single bytes, is recognised
    // exactly as in one chunk.
    void anyCutGivesTheSameResult()
    {
        MessageLog quiet;
        // Mixes lone and paired "+", pairs before a dash, "+" right before a prefix, a payload
        // with CRLF inside and a trailing "+", around four answer lines.
        const QByteArray stream = "u+v++-" + answerLine("?AL", "9") + "w+" + answerLine("", "RADDR,4") + "++"
            + answerLine("?X", "a\r\nb") + "-x+++y" + answerLine("*SENDIM", "OK") + "+";
        BackEscSeqProcessor whole(nullptr);
        SignalRecorder wholeRecorder(&whole);
        const QByteArray expected = feed(whole, { stream }).join() + "";
        // One event per answer line; all four are understood.
        QVERIFY(wholeRecorder.events.size() == 4);

        QList<QList<QByteArray>> cuttings;
        QList<QByteArray> bytes;
        // The first cutting is one byte per chunk.
        for (char c : stream)
            bytes << QByteArray(1, c);
        cuttings << bytes;
        // Then every three-piece cutting with its first cut anywhere and its second cut a multiple
        // of 3 bytes after it.
        for (int i = 0; i <= stream.size(); ++i)
            for (int j = i; j <= stream.size(); j += 3)
                cuttings << QList<QByteArray> { stream.left(i), stream.mid(i, j - i), stream.mid(j) };

        // Each cutting runs on a fresh scanner and must give the same data and the same events as
        // the whole stream.
        for (const QList<QByteArray>& chunks : cuttings) {
            BackEscSeqProcessor p(nullptr);
            SignalRecorder recorder(&p);
            QCOMPARE(feed(p, chunks).join(), expected);
            QCOMPARE(recorder.events, wholeRecorder.events);
        }
    }

    // A header the scanner cannot trust is refused, counted and logged, and
    // what follows it is scanned again: the user data behind it and the
    // answer lines in it survive, whatever the chunks.
    void refusedHeadersAreRescanned_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("refused");
        // A valid line after the refused header shows that scanning resumes behind it.
        const QByteArray next = answerLine("?AL", "2");
        const QStringList nextEvent { "localAddressAvailable(2)" };
        // The header up to the oversized count is dropped, and "user" after it stays data.
        QTest::newRow("length over the limit")
            << "a+++AT?S:2000000000:user" + next << QByteArray("auser") << nextEvent << 1;
        // The payload limit is exact: one byte more is refused here, while the "longest name and
        // payload" row accepts the limit itself.
        QTest::newRow("length one over the limit")
            << "a+++AT?S:" + QByteArray::number(BackEscSeqProcessor::MaxPayloadSize + 1) + ":user" + next
            << QByteArray("auser") << nextEvent << 1;
        // The payload of a refused header is not taken, so "ONLINE 1 2\r\n" stays as data and is
        // not decoded as an answer.
        QTest::newRow("negative length") << "a+++AT?S:-5:ONLINE 1 2\r\n" + next
                                         << QByteArray("aONLINE 1 2\r\n") << nextEvent << 1;
        // The digits up to MaxLengthTextSize go with the header. The digit that passes the limit
        // and everything after it are rescanned as data, which is why four "1"s remain.
        QTest::newRow("length field too long")
            << "a+++AT?S:" + QByteArray(BackEscSeqProcessor::MaxLengthTextSize + 4, '1') + ":b" + next
            << QByteArray("a1111:b") << nextEvent << 1;
        // The same as for the length: the name bytes up to MaxNameSize are dropped and the three
        // past it come back. The data behind holds no line, so there are no events.
        QTest::newRow("name too long") << "a+++AT" + QByteArray(BackEscSeqProcessor::MaxNameSize + 3, 'N') + ":1:5\r\nb"
                                       << QByteArray("aNNN:1:5\r\nb") << QStringList() << 1;
        // A refused payload is rescanned, so the line inside it is found.
        QTest::newRow("answer line inside a refused payload")
            << "+++AT?S:-1:" + next + "x" << QByteArray("x") << nextEvent << 1;
        // Two refusals in a row are counted separately, giving a total of 2.
        QTest::newRow("two refused in a row") << "+++AT?S:99999999:+++AT?T:-1:" + next << QByteArray() << nextEvent << 2;
        // Not refused: a length that is not a number counts as 0.
        QTest::newRow("length not a number") << QByteArray("+++AT?AL:x:\r\nz") << QByteArray("z")
                                             << QStringList { "localAddressAvailable(0)" } << 0;
        // The name and payload exactly at their limits are taken as one line. The name is unknown,
        // so there are no events and no refusal.
        QTest::newRow("longest name and payload")
            << "+++AT" + QByteArray(BackEscSeqProcessor::MaxNameSize, 'N') + ":"
                + QByteArray::number(BackEscSeqProcessor::MaxPayloadSize) + ":"
                + QByteArray(BackEscSeqProcessor::MaxPayloadSize, '7') + "\r\nz"
            << QByteArray("z") << QStringList() << 0;
    }
    void refusedHeadersAreRescanned()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QByteArray, output);
        QFETCH(QStringList, events);
        QFETCH(int, refused);
        // Every row runs on the whole stream, on 7-byte chunks and on single bytes.
        for (const int cut : { int(stream.size()), 7, 1 }) {
            QList<QByteArray> chunks;
            for (int at = 0; at < stream.size(); at += cut)
                chunks << stream.mid(at, cut);
            MessageLog log;
            BackEscSeqProcessor p(nullptr);
            SignalRecorder recorder(&p);
            QCOMPARE(feed(p, chunks).join(), output);
            QCOMPARE(recorder.events, events);
            int logged = 0;
            // Counts the refusal messages themselves; the running total in them is checked below.
            for (const QString& message : log.all())
                logged += message.startsWith("Answer header refused (");
            QCOMPARE(logged, refused);
            // Each refusal message states how many have been refused so far.
            if (refused > 0)
                QVERIFY(log.containsPart(QString("%1 so far").arg(refused)));
        }
    }

    // Dropped-bytes counts that are no count of bytes are refused.
    void droppedBytesCounts_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("events");
        // The largest int is accepted; one more is refused.
        QTest::newRow("largest") << answerLine("?ZD1", "2147483647") << QStringList { "bytesDropped(2147483647)" };
        QTest::newRow("beyond int") << answerLine("?ZD1", "2147483648") << QStringList();
        QTest::newRow("negative") << answerLine("?ZD1", "-5") << QStringList();
        QTest::newRow("not a number") << answerLine("?ZD1", "x") << QStringList();
        QTest::newRow("empty") << answerLine("?ZD1", "") << QStringList();
        QTest::newRow("notification beyond int") << answerLine("", "DROPCNT,99999999999") << QStringList();
        QTest::newRow("notification zero") << answerLine("", "DROPCNT,0") << QStringList { "bytesDropped(0)" };
    }
    void droppedBytesCounts()
    {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, events);
        MessageLog log;
        QCOMPARE(decode(line), events);
        // The corruption diagnostic appears exactly when no signal was given.
        QCOMPARE(log.containsPart("Corrupted dropped bytes count"), events.isEmpty());
    }
};

// Runs the tests under a non-GUI application object.
QTEST_GUILESS_MAIN(BackEscSeqProcessorTest)
#include "tst_backescseqprocessor.moc"
