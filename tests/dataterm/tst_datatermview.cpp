/*
 * Tests the data terminal's parts on their own: the byte-to-text and hex-dump formatters, the hex
 * input parser, the ReceivedView that stamps and bounds incoming chunks, the HistoryLineEdit, the
 * ReceiveSpool and the check on instant message text. Most checks are data-driven: a _data slot
 * builds rows with addColumn and newRow, and the slot of the same name fetches each row and
 * compares the result of one call. The ReceivedView tests pass fixed times from at(), so the
 * stamps can be predicted. They also redraw the view by toggling hex mode or time stamps, to prove
 * that what the view keeps reproduces the same text.
 */
#include "AbstractService.h"
#include "ByteFormat.h"
#include "HistoryLineEdit.h"
#include "InstantMessageQueue.h"
#include "ReceiveSpool.h"
#include "ReceivedView.h"
#include "StampedText.h"

#include <QFile>
#include <QPluginLoader>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The data terminal's views of bytes, the hex input, the bounded view and the
// spool behind "Save received data", offscreen and without a modem.
class DataTermViewTest : public QObject
{
    Q_OBJECT

private:
    // Only the time part matters to the view's stamps, so the date is fixed; a string that does
    // not match "hh:mm:ss.zzz" gives an invalid time.
    static QDateTime at(const QString& time)
    {
        return QDateTime(QDate(2026, 1, 2), QTime::fromString(time, "hh:mm:ss.zzz"));
    }

private slots:
    void pluginOffersTheTerminal()
    {
        // If OXA_BIN_DIR is unset, the path starts at "/services" and the load fails.
        QPluginLoader loader(qEnvironmentVariable("OXA_BIN_DIR") + "/services/libdataterm.so");
        // qobject_cast yields null when loading failed or the root object is not an
        // AbstractService, and QVERIFY2 then prints the loader's reason.
        auto* prototype = qobject_cast<AbstractService*>(loader.instance());
        QVERIFY2(prototype, qPrintable(loader.errorString()));
        QCOMPARE(prototype->name, QString("Data terminal"));
        QVERIFY(!prototype->subService);
        QVERIFY(prototype->supportsTracking());
        // The prototype belongs to the loader; the instance must be a separate object, and
        // unique_ptr deletes it when the slot ends.
        std::unique_ptr<AbstractService> instance(prototype->createInstance());
        QVERIFY(instance && instance.get() != prototype);
        QCOMPARE(instance->name, prototype->name);
    }

    void textShowsBytesSafely_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QByteArray("hello +++AT") << QString("hello +++AT");
        // CR LF must give one break, not two, while a lone CR still counts as a break.
        QTest::newRow("LF, CR LF and lone CR each break once") << QByteArray("a\nb\r\nc\rd") << QString("a\nb\nc\nd");
        QTest::newRow("tab kept") << QByteArray("a\tb") << QString("a\tb");
        // The explicit length 6 is needed because of the embedded NUL; splitting the literal keeps
        // 'b' from being read as part of the \xff escape. Bytes 01, 00, 7f and ff each become one
        // U+00B7.
        QTest::newRow("control, NUL, DEL and high bytes as dots")
            << QByteArray("a\x01\0\x7f\xff" "b", 6) << QString("a") + QString(4, QChar(0x00B7)) + "b";
        // A final CR is shown as a break at once rather than held back for a possible LF.
        QTest::newRow("CR at the end stays a break") << QByteArray("a\r") << QString("a\n");
    }

    void textShowsBytesSafely()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(ByteFormat::text(bytes), shown);
    }

    void hexDumpLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("dump");
        // The text column starts 50 characters after the offset: 16 pairs at 3 characters plus the
        // middle gap make 48, then two blanks. Seven bytes take 20 characters, so 30 blanks pad
        // the line; 0d and 0a show as dots.
        QTest::newRow("short line padded") << QByteArray("+++AT\r\n")
                                           << "0000  2b 2b 2b 41 54 0d 0a" + QString(30, ' ') + "+++AT\u00b7\u00b7";
        // The 17th byte starts a new line at hex offset 0010; lines are joined by '\n' with none
        // at the end.
        QTest::newRow("second line at offset 0010")
            << QByteArray("0123456789abcdefg")
            << QString("0000  30 31 32 33 34 35 36 37  38 39 61 62 63 64 65 66  0123456789abcdef\n"
                       "0010  67                                                g");
        // Empty input gives no offset line at all.
        QTest::newRow("empty") << QByteArray() << QString();
    }

    void hexDumpLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, dump);
        QCOMPARE(ByteFormat::hexDump(bytes), dump);
    }

    void hexInput_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("bytes");
        // Digits are accepted in either case; blanks may stand only between pairs.
        QTest::newRow("pairs with blanks") << "2b 2b 2B 41 54 0d 0a" << true << QByteArray("+++AT\r\n");
        QTest::newRow("run of pairs") << "00ff7f" << true << QByteArray("\0\xff\x7f", 3);
        QTest::newRow("tabs and edges") << " \t41\t42 " << true << QByteArray("AB");
        QTest::newRow("nothing") << "" << true << QByteArray();
        // A pair must be two adjacent digits, so an odd count or a blank inside a pair rejects the
        // whole text.
        QTest::newRow("odd digit") << "414" << false << QByteArray();
        QTest::newRow("pair split by a blank") << "4 1" << false << QByteArray();
        QTest::newRow("not hex") << "zz" << false << QByteArray();
        // No sign and no 0x prefix are accepted.
        QTest::newRow("sign") << "+1" << false << QByteArray();
        QTest::newRow("0x prefix") << "0x41" << false << QByteArray();
    }

    void hexInput()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QByteArray, bytes);
        // The preset value shows that a failed parse leaves the output alone, while success
        // replaces it, with an empty array for empty text.
        QByteArray parsed("untouched");
        QCOMPARE(ByteFormat::parseHex(text, parsed), valid);
        QCOMPARE(parsed, valid ? bytes : QByteArray("untouched"));
    }

    void viewSwitchesBetweenTextAndHex()
    {
        ReceivedView view;
        // Each line starts with its arrival time and two blanks; the second chunk has no line end,
        // so its line stays open.
        view.append("hello\n", at("12:00:01.234"));
        view.append("\x01+", at("12:00:02.000"));
        const QString text = "12:00:01.234  hello\n12:00:02.000  \u00b7+";
        QCOMPARE(view.toPlainText(), text);
        view.setHexMode(true);
        // Hex mode shows each chunk as its own block: stamp, byte count, then the dump padded to
        // the text column.
        QCOMPARE(view.toPlainText(), QString("12:00:01.234  6 bytes\n"
                                             "0000  68 65 6c 6c 6f 0a                                 hello\u00b7\n"
                                             "12:00:02.000  2 bytes\n"
                                             "0000  01 2b                                             \u00b7+"));
        view.append("x", at("12:00:03.000"));
        // One byte is singular; one pair takes 2 characters plus 48 blanks to reach column 50.
        QVERIFY(view.toPlainText().endsWith("12:00:03.000  1 byte\n0000  78" + QString(48, ' ') + "x"));
        view.setHexMode(false);
        // Back in text mode, "x" continues the open line "·+" with no new stamp.
        QCOMPARE(view.toPlainText(), text + "x");
        view.setTimeStamps(false);
        view.setHexMode(true);
        // Hiding the stamps carries over to hex mode, so blocks begin with the count.
        QVERIFY(view.toPlainText().startsWith("6 bytes\n0000  68 65"));
    }

    // Chunks arrive wherever the link cut the stream: the text must read as
    // the sender wrote it, with one time stamp per line, the time its first
    // byte came; lines sent from here show among it, marked.
    void textFlowsAcrossChunks_data()
    {
        QTest::addColumn<QByteArrayList>("chunks"); // one a second from 12:00:01; ">" starts a sent one
        QTest::addColumn<QString>("stamped");
        QTest::addColumn<QString>("plain");
        QTest::newRow("a line in three chunks")
            << QByteArrayList { "hel", "lo wor", "ld\n", "next" } << "01  hello world\n04  next"
            << "hello world\nnext";
        QTest::newRow("lines in one chunk") << QByteArrayList { "a\nb\nc" } << "01  a\n01  b\n01  c"
                                            << "a\nb\nc";
        QTest::newRow("line end at a chunk's end") << QByteArrayList { "a\n", "b" } << "01  a\n02  b" << "a\nb";
        QTest::newRow("CR LF split between chunks") << QByteArrayList { "a\r", "\nb" } << "01  a\n02  b" << "a\nb";
        QTest::newRow("lone CR, then LF later") << QByteArrayList { "a\r", "b\r\n", "\nc" }
                                                << "01  a\n02  b\n\n03  c" << "a\nb\n\nc";
        QTest::newRow("empty lines stay empty") << QByteArrayList { "a\n\n\nb" } << "01  a\n\n\n01  b"
                                                << "a\n\n\nb";
        const int block = StampedText::MaxBlockLength;
        // The chunks hold MaxBlockLength+200 characters of one line. The view breaks it after
        // exactly MaxBlockLength, and the 200 that follow get no stamp although they came in chunk
        // 2. This assumes MaxBlockLength exceeds 600.
        const QString endless = QString(600, 'a') + QString(block - 600, 'b') + "\n" + QString(200, 'b');
        QTest::newRow("an endless line goes on in blocks of bounded length, unstamped")
            << QByteArrayList { QByteArray(600, 'a'), QByteArray(block - 400, 'b') } << "01  " + endless << endless;
        // "abc" is still open when "hi" is sent, so the sent text begins a line of its own,
        // stamped 02 and marked "> ", and "def" begins another at 03.
        QTest::newRow("sent line between received ones")
            << QByteArrayList { "abc", ">hi\n", "def\n" } << "01  abc\n02  > hi\n03  def\n" << "abc\n> hi\ndef\n";
        // Sent text closes its line even without a line end, so the received "d" starts a new
        // stamped line.
        QTest::newRow("sent without line end, after a whole line")
            << QByteArrayList { "abc\n", ">hi", "d" } << "01  abc\n02  > hi\n03  d" << "abc\n> hi\nd";
    }

    void textFlowsAcrossChunks()
    {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QString, stamped);
        QFETCH(QString, plain);
        // Turns each short "NN  " at a line start into "12:00:NN.000  ", the time at() gives chunk
        // NN; empty lines have no digits and stay empty.
        const QString expected = QString(stamped).replace(QRegularExpression("(^|\n)(\\d\\d)  "), "\\1" "12:00:\\2.000  ");
        ReceivedView view;
        for (int i = 0; i < chunks.size(); ++i) {
            const QDateTime time = at(QString("12:00:%1.000").arg(i + 1, 2, 10, QLatin1Char('0')));
            // The leading '>' only marks the row and is stripped before sending.
            if (chunks.at(i).startsWith('>'))
                view.appendSent(chunks.at(i).mid(1), time);
            else
                view.append(chunks.at(i), time);
        }
        QCOMPARE(view.toPlainText(), expected);
        // Drawn again from what was kept, it reads the same.
        view.setHexMode(true);
        view.setHexMode(false);
        QCOMPARE(view.toPlainText(), expected);
        view.setTimeStamps(false);
        QCOMPARE(view.toPlainText(), plain);
        view.setTimeStamps(true);
        QCOMPARE(view.toPlainText(), expected);
    }

    void hexDumpMarksSentBytes()
    {
        ReceivedView view;
        view.setHexMode(true);
        // Sent blocks are labelled "sent N bytes" instead of "N bytes".
        view.appendSent("hi\n", at("12:00:01.000"));
        QVERIFY2(view.toPlainText().startsWith("12:00:01.000  sent 3 bytes\n0000  68 69 0a"),
                 qPrintable(view.toPlainText()));
    }

    // Up goes back through what was sent, Down forward and at last to what
    // was being typed.
    void lineHistory()
    {
        HistoryLineEdit line;
        // The second "two" and the empty text are not stored: three Ups stop at "one", so the
        // history is just "one" and "two".
        line.remember("one");
        line.remember("two");
        line.remember("two");
        line.remember("");
        // Text being typed is kept and comes back on Down past the newest entry; more Downs leave
        // it as it is.
        line.setText("draft");
        const QList<QPair<Qt::Key, QString>> steps { { Qt::Key_Up, "two" },     { Qt::Key_Up, "one" },
                                                     { Qt::Key_Up, "one" },     { Qt::Key_Down, "two" },
                                                     { Qt::Key_Down, "draft" }, { Qt::Key_Down, "draft" } };
        for (const auto& step : steps) {
            QTest::keyClick(&line, step.first);
            QCOMPARE(line.text(), step.second);
        }
        // Sending ends the browsing: Up starts again at the newest.
        QTest::keyClick(&line, Qt::Key_Up);
        // The chosen "two" equals the newest entry, so remembering it adds nothing; clearing then
        // ends the browsing.
        line.remember(line.text());
        line.clear();
        QTest::keyClick(&line, Qt::Key_Up);
        QCOMPARE(line.text(), QString("two"));

        // History was "one", "two", then 0 to MaxEntries+19, which is MaxEntries+22 entries.
        // Keeping the newest MaxEntries drops 22 of them, so the oldest one left, first in the
        // list, is "20".
        for (int i = 0; i < HistoryLineEdit::MaxEntries + 20; ++i)
            line.remember(QString::number(i));
        QCOMPARE(line.history().size(), HistoryLineEdit::MaxEntries);
        QCOMPARE(line.history().first(), QString("20"));
    }

    void viewKeepsOnlyTheLatestBytes()
    {
        ReceivedView view;
        // Each line is 64 bytes, so 200 lines are 12800 bytes against a bound of 1000, which
        // leaves room for about 15 lines. The bound must hold after every append, not only at the
        // end.
        view.setLimit(1000);
        qint64 most = 0;
        int longestText = 0;
        for (int i = 0; i < 200; ++i) {
            view.append(QByteArray::number(i).rightJustified(63, '.') + '\n', at("00:00:00.000"));
            most = qMax(most, view.keptBytes());
            // With a 14-character stamp, about 15 kept lines come to roughly 1170 characters, well
            // below the 2000 checked.
            longestText = qMax(longestText, view.toPlainText().size());
        }
        QVERIFY2(most <= 1000, qPrintable(QString::number(most)));
        QVERIFY(longestText < 2000);
        const QString shown = view.toPlainText();
        // Dot padding turns 199 into "...199"; the line for 100 lies far beyond the bound.
        QVERIFY(shown.contains(".199"));
        QVERIFY(!shown.contains(".100"));
        // A chunk larger than the whole bound keeps its own tail.
        view.setHexMode(true);
        // The 4004-byte chunk alone exceeds the bound: only its last bytes are kept, and every
        // earlier line goes.
        view.append(QByteArray(4000, 'a') + "tail", at("00:00:01.000"));
        QVERIFY(view.keptBytes() <= 1000);
        QVERIFY(view.toPlainText().contains("aaaatail"));
        QVERIFY(!view.toPlainText().contains(".199"));
    }

    void spoolSavesEveryByte()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A fixed seed makes the 300 chunks of 1 to 2000 random bytes repeatable.
        QRandomGenerator random(16);
        QByteArray all;
        ReceiveSpool spool;
        for (int i = 0; i < 300; ++i) {
            QByteArray chunk(1 + int(random.bounded(2000)), Qt::Uninitialized);
            for (char& byte : chunk)
                byte = char(random.bounded(256));
            QVERIFY(spool.append(chunk));
            all += chunk;
        }
        const QString path = dir.filePath("received.bin");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(all.size() * 2, 'x')); // a longer file to replace, not to overwrite in part
        old.close();
        // saveTo must truncate the file; any leftover 'x' bytes would break the comparison.
        QVERIFY(spool.saveTo(path));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), all);
        saved.close();

        // Saving twice and going on receiving in between loses nothing.
        QVERIFY(spool.append("more"));
        // The second save writes everything from the start, not only the bytes added since.
        QVERIFY(spool.saveTo(path));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), all + "more");
        saved.close();

        // clear discards all earlier bytes, so only "fresh" is saved.
        spool.clear();
        QVERIFY(spool.append("fresh"));
        QVERIFY(spool.saveTo(path));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("fresh"));
    }

    void spoolReportsAFolderItCannotWriteTo()
    {
        ReceiveSpool spool;
        QVERIFY(spool.append("data"));
        QVERIFY(!spool.saveTo("/nonexistent-folder/received.bin"));
        QVERIFY(!spool.errorString().isEmpty());
        // A failed save returns false with a reason, yet the spool still reports itself complete.
        QVERIFY(spool.isComplete());
    }

    void instantMessageText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sendable");
        QTest::newRow("plain") << "hello" << true;
        QTest::newRow("commas and plus signs") << "a,b +++ATZ" << true;
        QTest::newRow("empty") << "" << false;
        // Line ends would end the command line early; tabs, non-ASCII and empty text are refused
        // too, while commas and "+++" pass.
        QTest::newRow("line end would cut the command line") << "hi\r\n+++ATZ" << false;
        QTest::newRow("tab") << "a\tb" << false;
        QTest::newRow("not ASCII") << QString::fromUtf8("Grüße") << false;
    }

    void instantMessageText()
    {
        QFETCH(QString, text);
        QFETCH(bool, sendable);
        QCOMPARE(InstantMessageQueue::isSendable(text), sendable);
    }
};

QTEST_MAIN(DataTermViewTest)
#include "tst_datatermview.moc"
