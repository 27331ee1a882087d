#include "ConnectionLog.h"
#include "MessageLog.h"
#include "ModemLog.h"
#include "ModemTestAccess.h"
#include "RecordedModem.h"

#include <QtTest>

#include <functional>
#include <limits>

using ModemProtocol::answerLine;

// How the driver accounts its writes: lines and data that the connection
// takes only in part, refused and failed writes, flow control by the
// modem's free space, and what the modem reports as sent or dropped. The
// connection records every write and can take less than offered.
class ModemWritesTest : public QObject
{
    Q_OBJECT

private:
    RecordedModem* fixture = nullptr;
    MessageLog* log = nullptr;

    void toDataMode(int freeSpace) { fixture->toDataMode(freeSpace); }

    QStringList buffered() const { return fixture->recorder.only({ "bytesBuffered" }); }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<QList<int>>();
        // Off by default; the diagnostics checked here are mostly trace.
        QLoggingCategory::setFilterRules("oxa.modem.trace.debug=true\noxa.connection.trace.debug=true");
    }

    // The per-chunk and per-poll traces are off unless asked for; what the
    // driver and the links do is on.
    void tracesOffByDefault()
    {
        QLoggingCategory::setFilterRules(QString());
        const bool modemTrace = lcModemTrace().isDebugEnabled();
        const bool connectionTrace = lcConnectionTrace().isDebugEnabled();
        const bool modem = lcModem().isDebugEnabled();
        const bool connection = lcConnection().isDebugEnabled();
        QLoggingCategory::setFilterRules("oxa.modem.trace.debug=true\noxa.connection.trace.debug=true");
        if (qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
            QSKIP("QT_LOGGING_RULES decides here");
        QVERIFY(!modemTrace);
        QVERIFY(!connectionTrace);
        QVERIFY(modem);
        QVERIFY(connection);
    }

    void init()
    {
        log = new MessageLog;
        fixture = new RecordedModem;
    }

    void cleanup()
    {
        delete fixture;
        delete log;
    }

    // A line the connection takes in parts is completed, line end included,
    // and reported once, after its last part.
    void partialLineWrites_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("event");
        const struct {
            const char* kind;
            QByteArray line;
            const char* event;
        } lines[] = {
            { "backEscSeq", "+++AT?ZE0\n", "backEscSeqSent(?ZE0)" },
            { "message", "+++AT*SENDIM,3,0,ack,a,b\n", "instantMessageSent(a,b)" },
            { "command", "AT&V\n", "commandSent(&V)" },
        };
        for (const auto& l : lines) {
            // The last limit takes everything but the line end, which must still follow.
            for (int limit : { 1, 3, l.line.size() - 1 })
                QTest::newRow(qPrintable(QString("%1 %2").arg(l.kind).arg(limit)))
                    << l.kind << limit << l.line << l.event;
        }
    }
    void partialLineWrites()
    {
        QFETCH(QString, kind);
        QFETCH(int, limit);
        QFETCH(QByteArray, line);
        QFETCH(QString, event);
        toDataMode(100);
        fixture->connection->writeLimit = limit;
        if (kind == "backEscSeq") {
            QVERIFY(fixture->modem.sendBackEscSeq("?ZE", "0"));
        } else if (kind == "message") {
            QVERIFY(fixture->modem.sendInstantMessage("a,b"));
        } else {
            ModemTestAccess::setMode(fixture->modem, Modem::CommandMode);
            QVERIFY(fixture->modem.sendCommand("&V"));
        }
        QCOMPARE(fixture->connection->allWritten(), line);
        QCOMPARE(fixture->connection->writes.size(), (line.size() + limit - 1) / limit);
        QCOMPARE(fixture->recorder.only({ "backEscSeqSent", "instantMessageSent", "commandSent" }), QStringList { event });
        QCOMPARE(ModemTestAccess::queuedWrites(fixture->modem), 0);
    }

    // A connection that takes nothing must not be asked again and again.
    void lineTakenByNobodyIsDropped()
    {
        toDataMode(100);
        fixture->connection->writeLimit = 0;
        fixture->modem.sendBackEscSeq("?S", "");
        QCOMPARE(fixture->connection->allWritten(), QByteArray());
        QCOMPARE(fixture->recorder.only({ "backEscSeqSent" }), QStringList());
        QCOMPARE(ModemTestAccess::queuedWrites(fixture->modem), 0);
        QVERIFY(log->containsPart("Line not written, dropped"));
    }

    // A failed write closes and re-initialises the driver.
    void failedWritesReset_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("back escape") << "backEscSeq";
        QTest::newRow("message") << "message";
        QTest::newRow("command") << "command";
        QTest::newRow("data") << "data";
    }
    void failedWritesReset()
    {
        QFETCH(QString, kind);
        toDataMode(100);
        fixture->connection->failWrites = true;
        if (kind == "backEscSeq") {
            QVERIFY(!fixture->modem.sendBackEscSeq("?S", ""));
        } else if (kind == "message") {
            QVERIFY(!fixture->modem.sendInstantMessage("x"));
            QVERIFY(log->all().contains("Warning! wcount =  -1"));
        } else if (kind == "command") {
            ModemTestAccess::setMode(fixture->modem, Modem::CommandMode);
            QVERIFY(!fixture->modem.sendCommand("&V"));
        } else {
            QCOMPARE(fixture->modem.write("x"), qint64(-1));
        }
        QCOMPARE(ModemTestAccess::mode(fixture->modem), int(Modem::ProbingMode));
        QCOMPARE(ModemTestAccess::freeSpace(fixture->modem), 0);
        QCOMPARE(ModemTestAccess::queuedWrites(fixture->modem), 0);
        QVERIFY(log->all().contains("void Modem::close()"));
    }

    // Each row: the modem's free space, the user writes, what each returned,
    // the stuffed bytes on the wire and the bytesBuffered() counts.
    void dataWrites_data()
    {
        QTest::addColumn<int>("freeSpace");
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::addColumn<QList<int>>("returns");
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QStringList>("bufferedEvents");
        QTest::addColumn<int>("spaceLeft");
        QTest::newRow("fits") << 10 << QList<QByteArray> { "abc" } << QList<int> { 3 } << QByteArray("abc")
                              << QStringList { "bytesBuffered(3)" } << 7;
        QTest::newRow("stuffing trimmed to the room")
            << 5 << QList<QByteArray> { "ab++cd" } << QList<int> { 4 } << QByteArray("ab++-")
            << QStringList { "bytesBuffered(5)" } << 0;
        QTest::newRow("plus over two writes") << 10 << QList<QByteArray> { "+", "+" } << QList<int> { 1, 1 }
                                              << QByteArray("++-")
                                              << QStringList({ "bytesBuffered(1)", "bytesBuffered(2)" }) << 7;
        QTest::newRow("only plus") << 10 << QList<QByteArray> { "++++++++++" } << QList<int> { 7 }
                                   << QByteArray("++-++-++-+") << QStringList { "bytesBuffered(10)" } << 0;
        // The room is too small for the pair: nothing goes, and the open "+"
        // of the stream is not forgotten by the empty write.
        QTest::newRow("no room for a pair") << 2 << QList<QByteArray> { "+", "+x" } << QList<int> { 1, 0 }
                                            << QByteArray("+") << QStringList({ "bytesBuffered(1)", "bytesBuffered(0)" })
                                            << 1;
    }
    void dataWrites()
    {
        QFETCH(int, freeSpace);
        QFETCH(QList<QByteArray>, writes);
        QFETCH(QList<int>, returns);
        QFETCH(QByteArray, wire);
        QFETCH(QStringList, bufferedEvents);
        QFETCH(int, spaceLeft);
        toDataMode(freeSpace);
        QList<int> got;
        for (const QByteArray& w : writes)
            got << int(fixture->modem.write(w));
        QCOMPARE(got, returns);
        QCOMPARE(fixture->connection->allWritten(), wire);
        QCOMPARE(buffered(), bufferedEvents);
        QCOMPARE(ModemTestAccess::freeSpace(fixture->modem), spaceLeft);
        QCOMPARE(ModemTestAccess::sentData(fixture->modem), wire);

        // The stream goes on as one: a "+" next gets its "-".
        fixture->connection->feed(answerLine("?S", "A B 10"));
        fixture->connection->writes.clear();
        fixture->modem.write("+");
        QCOMPARE(fixture->connection->allWritten(), QByteArray(wire.endsWith("+") && !wire.endsWith("++") ? "+-" : "+"));
    }

    void noRoomNoWrite_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("zero") << QByteArray("A B 0");
        QTest::newRow("negative") << QByteArray("A B -5");
    }
    void noRoomNoWrite()
    {
        QFETCH(QByteArray, status);
        toDataMode(0);
        fixture->connection->feed(answerLine("?S", status));
        QCOMPARE(fixture->modem.write("abc"), qint64(0));
        QCOMPARE(fixture->recorder.only({ "bytesWritten" }), QStringList { "bytesWritten(0)" });
        QVERIFY(fixture->connection->writes.isEmpty());
    }

    // A modem that reports a fast bit rate and is found empty gets half its
    // buffer until an answer shows that half on its way: given all of it at
    // once it would send the buffer as one packet and then idle until the
    // next answer. A slow one takes all the room.
    void idleFastModemGetsHalf_data()
    {
        QTest::addColumn<QByteArray>("bitrate");
        QTest::addColumn<qint64>("taken");
        QTest::newRow("256 kbit/s") << QByteArray("240000,250000,256000") << qint64(512);
        QTest::newRow("2 kbit/s") << QByteArray("1800,1900,2000") << qint64(1024);
    }
    void idleFastModemGetsHalf()
    {
        QFETCH(QByteArray, bitrate);
        QFETCH(qint64, taken);
        toDataMode(1024);
        fixture->connection->feed(
            answerLine("?X", "CH2 RMS=30 LEVEL=100 L2RBITRATE=" + bitrate + " R2LBITRATE=" + bitrate));
        const QByteArray data(2000, 'x');
        QCOMPARE(fixture->modem.write(data), taken);
        QCOMPARE(fixture->modem.write(data), qint64(0));
        QVERIFY(fixture->modem.sendBackEscSeq("?S", ""));
        fixture->connection->feed(answerLine("?S", "A B " + QByteArray::number(1024 - taken)));
        QCOMPARE(fixture->modem.write(data), 1024 - taken);
    }

    void writeRefusedOutsideDataMode()
    {
        QCOMPARE(fixture->modem.write("x"), qint64(-1));
        ModemTestAccess::setMode(fixture->modem, Modem::CommandMode);
        QCOMPARE(fixture->modem.write("x"), qint64(-1));
        QCOMPARE(fixture->connection->writes.size(), 1); // the probe only
    }

    // A data write the connection takes in part: the caller learns how many
    // of its bytes went, the accounting counts the stuffed bytes that went,
    // and the next write continues the stream, with a "-" owed to a pair cut
    // off from it.
    void partialDataWrites_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("taken");
        QTest::newRow("pair without its dash") << 3 << QByteArray("a++b") << 3;
        QTest::newRow("pair split") << 2 << QByteArray("a++b") << 2;
        QTest::newRow("after the dash") << 4 << QByteArray("a++b") << 3;
        QTest::newRow("nothing") << 0 << QByteArray("a++b") << 0;
    }
    void partialDataWrites()
    {
        QFETCH(int, limit);
        QFETCH(QByteArray, data);
        QFETCH(int, taken);
        toDataMode(100);
        fixture->connection->writeLimit = limit;
        QCOMPARE(fixture->modem.write(data), qint64(taken));
        QCOMPARE(buffered(), QStringList { QString("bytesBuffered(%1)").arg(limit) });
        QCOMPARE(ModemTestAccess::freeSpace(fixture->modem), 100 - limit);
        fixture->connection->writeLimit = 1000;
        QCOMPARE(fixture->modem.write(data.mid(taken)), qint64(data.size() - taken));
        QCOMPARE(fixture->connection->allWritten(), QByteArray("a++-b"));
        QCOMPARE(ModemTestAccess::sentData(fixture->modem), QByteArray("a++-b"));
    }

    // "?ZE" increases take stuffed bytes off what was handed to the modem and
    // report them as user bytes; a pair cut between two reports counts once.
    void sentReports_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<int>>("counters");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QByteArray>("left");
        QTest::newRow("pair inside a report") << QByteArray("ab++x") << QList<int> { 5 } << QStringList { "bytesWritten(4)" }
                                      << QByteArray("x");
        QTest::newRow("pair cut between reports") << QByteArray("a++b") << QList<int> { 3, 5 }
                                                  << QStringList({ "bytesWritten(3)", "bytesWritten(1)" }) << QByteArray();
        QTest::newRow("wrapping counter") << QByteArray("abcdefgh") << QList<int> { 65534, 1 }
                                          << QStringList({ "bytesWritten(3)", "bytesWritten(3)" }) << QByteArray("gh");
    }
    void sentReports()
    {
        QFETCH(QByteArray, data);
        QFETCH(QList<int>, counters);
        QFETCH(QStringList, written);
        QFETCH(QByteArray, left);
        toDataMode(100);
        // The reference the modem's counter starts from.
        const int start = counters.size() > 1 && counters.at(1) < counters.at(0) ? 65531 : 0;
        fixture->connection->feed(answerLine("?ZE", QByteArray::number(start)));
        QCOMPARE(fixture->modem.write(data), qint64(data.size()));
        for (int counter : counters)
            fixture->connection->feed(answerLine("?ZE", QByteArray::number(counter)));
        QCOMPARE(fixture->recorder.only({ "bytesWritten" }), written);
        QCOMPARE(ModemTestAccess::sentData(fixture->modem), left);
    }

    void sentReportWithoutSentDataIsIgnored()
    {
        toDataMode(100);
        fixture->connection->feed(answerLine("?ZE", "0") + answerLine("?ZE", "9"));
        QCOMPARE(fixture->recorder.only({ "bytesWritten" }), QStringList());
    }

    // Free space is read from our stream's entry of the list.
    void freeSpacePerStream()
    {
        toDataMode(7);
        fixture->connection->feed(answerLine("?ZS", "2") + answerLine("?S", "A B 1 2"));
        QVERIFY(log->all().contains("Unknown stream number"));
        QCOMPARE(ModemTestAccess::freeSpace(fixture->modem), 7);
        fixture->connection->feed(answerLine("?S", "A B 1 2 30"));
        QCOMPARE(ModemTestAccess::freeSpace(fixture->modem), 30);
    }

    // Dropped data gives the room back and forgets everything unconfirmed.
    void drops_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("?ZD") << answerLine("?ZD1", "100");
        QTest::newRow("DROPCNT") << answerLine("", "DROPCNT,100");
    }
    void drops()
    {
        QFETCH(QByteArray, line);
        toDataMode(50);
        QCOMPARE(fixture->modem.write("abc"), qint64(3));
        fixture->connection->feed("unread");
        fixture->connection->feed(line);
        QCOMPARE(ModemTestAccess::freeSpace(fixture->modem), 147);
        QCOMPARE(ModemTestAccess::sentData(fixture->modem), QByteArray());
        QCOMPARE(fixture->modem.readAll(), QByteArray());
        QCOMPARE(fixture->recorder.only({ "bytesDropped" }), QStringList { "bytesDropped(100)" });
    }

    // Counts at the top of the range give the room back without overflowing
    // it; what is no count changes nothing.
    void dropsAtTheLimit()
    {
        toDataMode(50);
        const QByteArray largest = answerLine("?ZD1", "2147483647");
        fixture->connection->feed(largest + largest);
        QCOMPARE(ModemTestAccess::freeSpace(fixture->modem), std::numeric_limits<int>::max());
        QCOMPARE(fixture->recorder.only({ "bytesDropped" }),
                 QStringList({ "bytesDropped(2147483647)", "bytesDropped(2147483647)" }));
        fixture->connection->feed(answerLine("?S", "A B 50") + answerLine("?ZD1", "-5")
                                  + answerLine("", "DROPCNT,4294967296"));
        QCOMPARE(ModemTestAccess::freeSpace(fixture->modem), 50);
        QCOMPARE(fixture->recorder.only({ "bytesDropped" }).size(), 2);
    }

    // Received data after the driver was told to reset is delivered, and a
    // chunk made only of answer lines still announces waiting data.
    void readyReadWhileDataWaits()
    {
        toDataMode(10);
        fixture->connection->feed("ab");
        fixture->connection->feed(answerLine("?T", "1"));
        QCOMPARE(fixture->recorder.only({ "readyRead" }), QStringList({ "readyRead()", "readyRead()" }));
        QCOMPARE(fixture->modem.readAll(), QByteArray("ab"));
        QCOMPARE(fixture->modem.readAll(), QByteArray());
    }

    // Retried opens without a close keep one connection per slot.
    void openTwiceRunsSlotsOnce()
    {
        QVERIFY(fixture->modem.open());
        toDataMode(10);
        fixture->connection->close();
        QCOMPARE(log->count("virtual void Modem::disconnectedSlot()"), 1);
    }

    // A listener that writes again as soon as it hears that a write went out
    // gets its new write accounted on its own: each write is reported once,
    // in order, and nothing stays queued.
    void listenerWritesAgain_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("back escape sequence") << "backEscSeq" << QByteArray("+++AT?S\n+++AT?T\n")
                                              << QStringList({ "backEscSeqSent(?S)", "backEscSeqSent(?T)" });
        QTest::newRow("message") << "message" << QByteArray("+++AT*SENDIM,1,0,ack,m\n+++AT*SENDIM,1,0,ack,n\n")
                                 << QStringList({ "instantMessageSent(m)", "instantMessageSent(n)" });
        QTest::newRow("command") << "command" << QByteArray("AT&V\nAT&W\n")
                                 << QStringList({ "commandSent(&V)", "commandSent(&W)" });
        QTest::newRow("data") << "data" << QByteArray("abcde") << QStringList({ "bytesBuffered(2)", "bytesBuffered(3)" });
    }
    void listenerWritesAgain()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, wire);
        QFETCH(QStringList, events);
        toDataMode(100);
        Modem& modem = fixture->modem;
        bool again = true;
        const auto writeOnce = [&](const std::function<void()>& write) {
            return [&, write] {
                if (again) {
                    again = false;
                    write();
                }
            };
        };
        if (kind == "backEscSeq") {
            connect(&modem, &Modem::backEscSeqSent, writeOnce([&] { modem.sendBackEscSeq("?T", ""); }));
            modem.sendBackEscSeq("?S", "");
        } else if (kind == "message") {
            connect(&modem, &Modem::instantMessageSent, writeOnce([&] { modem.sendInstantMessage("n"); }));
            modem.sendInstantMessage("m");
        } else if (kind == "command") {
            ModemTestAccess::setMode(modem, Modem::CommandMode);
            connect(&modem, &Modem::commandSent, writeOnce([&] { modem.sendCommand("&W"); }));
            modem.sendCommand("&V");
        } else {
            connect(&modem, &Modem::bytesBuffered, writeOnce([&] { modem.write("cde"); }));
            modem.write("ab");
        }
        QCOMPARE(fixture->connection->allWritten(), wire);
        QCOMPARE(fixture->recorder.only({ "backEscSeqSent", "instantMessageSent", "commandSent", "bytesBuffered" }),
                 events);
        QCOMPARE(ModemTestAccess::queuedWrites(modem), 0);
    }

    // Each tick of the status timer: "?AL" while the mode is unknown, the
    // status requests in data mode, nothing while switching or in command
    // mode, nor while the link is down (a write there could only fail).
    void statusPollPerMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("linkUp");
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<int>("refusals");
        QTest::newRow("probing") << int(Modem::ProbingMode) << true << QByteArray("+++AT?AL\n") << 0;
        QTest::newRow("data") << int(Modem::DataMode) << true << QByteArray("+++AT?S\n+++AT?ZE\n+++AT?X*\n") << 0;
        QTest::newRow("switching") << int(Modem::SwitchingMode) << true << QByteArray() << 3;
        QTest::newRow("command") << int(Modem::CommandMode) << true << QByteArray() << 3;
        QTest::newRow("data, link down") << int(Modem::DataMode) << false << QByteArray() << 0;
    }
    void statusPollPerMode()
    {
        QFETCH(int, mode);
        QFETCH(bool, linkUp);
        QFETCH(QByteArray, wire);
        QFETCH(int, refusals);
        toDataMode(10);
        if (!linkUp)
            fixture->connection->close();
        ModemTestAccess::setMode(fixture->modem, mode);
        fixture->connection->writes.clear();
        log->clear();
        ModemTestAccess::statusTick(fixture->modem);
        QCOMPARE(fixture->connection->allWritten(), wire);
        QCOMPARE(log->count("Requesting status"), linkUp && mode != Modem::ProbingMode ? 1 : 0);
        QCOMPARE(log->count("Can't send back escape sequence in this mode"), refusals);
    }

    // The driver's diagnostics along its main paths, in the order written
    // (other messages may come between them).
    void diagnostics_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("data trimmed to the room")
            << "write ab++cd into 5"
            << QStringList { "Send data", "Not enough space, removing payload", "Going to send= \"61622b2b2d63\"",
                             "Removing extra overhead", "Actually sent= \"61622b2b2d\"", "Last written= 5",
                             "Selecting a chunk", "Data chunk", "Written to modem= 5" };
        QTest::newRow("data written in part")
            << "write abc, 2 taken"
            << QStringList { "Actually sent= \"616263\"", "Last written= 2", "Selecting a chunk", "Data chunk",
                             "Shrinking data chunk", "Is now= \"6162\"", "Written to modem= 2" };
        QTest::newRow("back escape sequence")
            << "send ?ZE0"
            << QStringList { "Sending backEscSeq= \"+++AT?ZE0\"", "writeLine= \"+++AT?ZE0\"", "Last written= 10",
                             "Selecting a chunk", "Sent backEscSeq= \"?ZE0\"" };
        QTest::newRow("instant message")
            << "send message hi"
            << QStringList { "Sending Instant Message= \"+++AT*SENDIM,2,0,ack,hi\"", "Selecting a chunk",
                             "Sent IM= \"hi\"" };
        QTest::newRow("command and answer")
            << "command &V, answer OK"
            << QStringList { "Sending command= \"AT&V\"", "Sent command= \"&V\"", "Received new data",
                             "modemBuffer= \"4f4b0d0a\"", "command= \"OK\\r\\n\"", "answer= \"OK\"" };
        QTest::newRow("free space and sent report")
            << "room 7, write abc, 3 sent"
            << QStringList { "availableFreeSpace= 7", "Written to modem= 3", "byteSentAvailable= 3" };
        QTest::newRow("failed accounting")
            << "accounting told -1"
            << QStringList { "Last written= -1", "Error occuried while writing", "void Modem::close()",
                             "virtual void Modem::init()" };
    }
    void diagnostics()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, messages);
        toDataMode(100);
        log->clear();
        Modem& modem = fixture->modem;
        if (action == "write ab++cd into 5") {
            fixture->connection->feed(answerLine("?S", "A B 5"));
            modem.write("ab++cd");
        } else if (action == "write abc, 2 taken") {
            fixture->connection->writeLimit = 2;
            modem.write("abc");
        } else if (action == "send ?ZE0") {
            modem.sendBackEscSeq("?ZE", "0");
        } else if (action == "send message hi") {
            modem.sendInstantMessage("hi");
        } else if (action == "command &V, answer OK") {
            ModemTestAccess::setMode(modem, Modem::CommandMode);
            modem.sendCommand("&V");
            fixture->connection->feed("OK\r\n");
        } else if (action == "room 7, write abc, 3 sent") {
            fixture->connection->feed(answerLine("?S", "A B 7") + answerLine("?ZE", "0"));
            modem.write("abc");
            fixture->connection->feed(answerLine("?ZE", "3"));
        } else {
            emit modem.internalBytesWritten(-1);
            QCOMPARE(ModemTestAccess::mode(modem), int(Modem::ProbingMode));
        }
        const QStringList all = log->all();
        int from = 0;
        for (const QString& message : messages) {
            const int at = all.indexOf(message, from);
            QVERIFY2(at >= 0, qPrintable(message + "\nnot found in order in:\n" + all.join('\n')));
            from = at + 1;
        }
    }

    // "+++" is completed after a partial write, and a connection that
    // refuses it is not asked again.
    void escapeWrites_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::newRow("whole") << 3 << false << QList<QByteArray> { "+++" };
        QTest::newRow("bytewise") << 1 << false << QList<QByteArray> { "+", "+", "+" };
        QTest::newRow("nothing taken") << 0 << false << QList<QByteArray> { "" };
        QTest::newRow("refused") << 3 << true << QList<QByteArray>();
    }
    void escapeWrites()
    {
        QFETCH(int, limit);
        QFETCH(bool, fail);
        QFETCH(QList<QByteArray>, writes);
        toDataMode(10);
        fixture->connection->writeLimit = limit;
        fixture->connection->failWrites = fail;
        ModemTestAccess::setMode(fixture->modem, Modem::SwitchingMode);
        ModemTestAccess::sendEscape(fixture->modem);
        QCOMPARE(fixture->connection->writes, writes);
        QVERIFY(ModemTestAccess::switchTimerActive(fixture->modem));
    }
};

QTEST_GUILESS_MAIN(ModemWritesTest)
#include "tst_modemwrites.moc"
