#include "MessageLog.h"
#include "Modem.h"
#include "ModemProtocol.h"
#include "ModemTestAccess.h"
#include "SignalRecorder.h"
#include "TcpConnection.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <functional>

using ModemProtocol::answerLine;

// The driver against a scripted modem on the far end of a real loopback
// TCP connection; the test plays the modem byte by byte.
class ModemTest : public QObject
{
    Q_OBJECT

private:
    QTcpServer server;
    Modem* modem = nullptr;
    QTcpSocket* peer = nullptr;
    SignalRecorder* recorder = nullptr;
    MessageLog* log = nullptr;
    QByteArray fromModem;

    static bool waitFor(const std::function<bool()>& done, int ms = 3000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > ms)
                return false;
            QTest::qWait(5);
        }
        return true;
    }

    // The modem's next bytes are exactly `expected`.
    bool expectFromModem(const QByteArray& expected)
    {
        waitFor([&] {
            fromModem += peer->readAll();
            return fromModem.size() >= expected.size();
        });
        if (!fromModem.startsWith(expected)) {
            qWarning() << "modem sent" << fromModem << "expected" << expected;
            return false;
        }
        fromModem.remove(0, expected.size());
        return true;
    }

    // Nothing more arrives from the modem for a while.
    bool modemSilent(int ms = 100)
    {
        QTest::qWait(ms);
        fromModem += peer->readAll();
        return fromModem.isEmpty();
    }

    // The modem gets `bytes` and has handled them when this returns.
    bool toModem(const QByteArray& bytes)
    {
        QSignalSpy chunks(modem->connection(), &AbstractConnection::readyRead);
        peer->write(bytes);
        peer->flush();
        return waitFor([&] { return !chunks.isEmpty() && !peer->bytesToWrite(); });
    }

    static QByteArray lines(const QList<QByteArray>& commands)
    {
        QByteArray all;
        for (const QByteArray& c : commands)
            all += c + '\n';
        return all;
    }

    static QByteArray setupSequence()
    {
        return lines({ "+++ATZ2", "+++AT?AR", "+++AT?ZL", "+++AT?S", "+++AT?ZS", "+++AT?ZE0", "+++AT?CA" });
    }

    bool toDataMode()
    {
        if (!toModem(answerLine("?AL", "1")) || !expectFromModem(setupSequence()))
            return false;
        recorder->events.clear();
        return ModemTestAccess::mode(*modem) == Modem::DataMode;
    }

    // The escape without its guard second; the guard itself is tested once.
    bool toCommandMode()
    {
        if (!toDataMode())
            return false;
        ModemTestAccess::setMode(*modem, Modem::SwitchingMode);
        ModemTestAccess::sendEscape(*modem);
        if (!expectFromModem("+++") || !toModem("OK\r\n"))
            return false;
        recorder->events.clear();
        return ModemTestAccess::mode(*modem) == Modem::CommandMode;
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<QList<int>>();
        // Off by default; some checks read the trace.
        QLoggingCategory::setFilterRules("oxa.modem.trace.debug=true");
        QVERIFY(server.listen(QHostAddress::LocalHost));
    }

    // Link-up: the driver probes with "?AL" at once.
    void init()
    {
        log = new MessageLog;
        fromModem.clear();
        modem = new Modem(new TcpConnection(QString("127.0.0.1:%1").arg(server.serverPort())));
        recorder = new SignalRecorder(modem, { "internalBytesWritten", "status" });
        QVERIFY(modem->open());
        QVERIFY(server.waitForNewConnection(2000));
        peer = server.nextPendingConnection();
        QVERIFY(peer);
        QVERIFY(expectFromModem("+++AT?AL\n"));
        QCOMPARE(ModemTestAccess::mode(*modem), int(Modem::ProbingMode));
        QVERIFY(ModemTestAccess::statusTimerActive(*modem));
        recorder->events.clear();
    }

    void cleanup()
    {
        delete recorder;
        delete modem;
        delete peer;
        delete log;
        modem = nullptr;
        peer = nullptr;
    }

    // The driver's per-chunk and per-poll trace can be quieted on its own,
    // keeping the lines that say what the driver decided.
    void traceQuietedAlone()
    {
        QLoggingCategory::setFilterRules("oxa.modem.trace.debug=false");
        log->clear();
        const bool reached = toDataMode();
        QLoggingCategory::setFilterRules("oxa.modem.trace.debug=true");
        QVERIFY(reached);
        QVERIFY(log->all().contains("We are in Data Modem. Setup"));
        QVERIFY(!log->containsPart("Received new data"));
        QVERIFY(!log->containsPart("modemBuffer="));
        QVERIFY(!log->containsPart("Sending backEscSeq="));
    }

    // An answer line while probing: the seven setup sequences in order, one
    // switchedToDataMode(), and the user data around the line delivered.
    void probingIntoDataMode()
    {
        QVERIFY(toModem("hel" + answerLine("?AL", "5") + "lo"));
        QVERIFY(expectFromModem(setupSequence()));
        QCOMPARE(recorder->only({ "localAddressAvailable", "switchedToDataMode", "readyRead" }),
                 QStringList({ "localAddressAvailable(5)", "switchedToDataMode()", "readyRead()" }));
        QCOMPARE(recorder->only({ "backEscSeqSent" }),
                 QStringList({ "backEscSeqSent(Z2)", "backEscSeqSent(?AR)",
                               "backEscSeqSent(?ZL)", "backEscSeqSent(?S)", "backEscSeqSent(?ZS)",
                               "backEscSeqSent(?ZE0)", "backEscSeqSent(?CA)" }));
        QCOMPARE(modem->readAll(), QByteArray("hello"));
        QVERIFY(log->all().contains("We are in Data Modem. Setup"));

        // Later answer lines do not set up again.
        QVERIFY(toModem(answerLine("?AL", "5")));
        QVERIFY(modemSilent());
    }

    // A modem already in command mode answers the probe with an error line,
    // also when it comes in pieces: ATO, data mode, no setup.
    void probingIntoCommandMode_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::newRow("whole") << QList<QByteArray> { "ERROR WRONG FORMAT\r\n" };
        QTest::newRow("split") << QList<QByteArray> { "ERROR WR", "ONG FORMAT\r\n" };
        QTest::newRow("bytewise") << QList<QByteArray> { "E", "R", "ROR WRONG FORMAT\r", "\n" };
    }
    void probingIntoCommandMode()
    {
        QFETCH(QList<QByteArray>, chunks);
        for (const QByteArray& chunk : chunks)
            QVERIFY(toModem(chunk));
        QCOMPARE(log->count("RECEIVING ERROR..."), chunks.size() - 1);
        QVERIFY(log->all().contains("RECEIVED ERROR at  20"));
        QVERIFY(expectFromModem("ATO\n"));
        QVERIFY(modemSilent());
        QCOMPARE(recorder->only({ "switchedToDataMode", "commandSent", "readyRead" }),
                 QStringList { "switchedToDataMode()" });
        QCOMPARE(ModemTestAccess::mode(*modem), int(Modem::DataMode));
    }

    // Anything but the error line while probing is user data.
    void probingSeesUserData()
    {
        QVERIFY(toModem("ERX"));
        QVERIFY(log->all().contains("RECEIVED DATA at  2"));
        QCOMPARE(recorder->events, QStringList({ "connected()", "switchedToDataMode()", "readyRead()" }));
        QCOMPARE(modem->readAll(), QByteArray("ERX"));
        QVERIFY(modemSilent());
    }

    // "+++" goes out only after the guard second and without a line end;
    // "OK" byte by byte reaches command mode on the last byte.
    void escapeAfterGuardAndOkByteByByte()
    {
        QVERIFY(toDataMode());
        QElapsedTimer sinceRequest;
        sinceRequest.start();
        QVERIFY(modem->switchToCommandMode());
        QCOMPARE(ModemTestAccess::mode(*modem), int(Modem::SwitchingMode));
        QVERIFY(modemSilent(800));
        QVERIFY(expectFromModem("+++"));
        QVERIFY(sinceRequest.elapsed() >= 1000);
        QVERIFY(ModemTestAccess::switchTimerActive(*modem));

        for (const char* byte : { "O", "K", "\r" }) {
            QVERIFY(toModem(byte));
            QCOMPARE(ModemTestAccess::mode(*modem), int(Modem::SwitchingMode));
        }
        QCOMPARE(log->count("Receiving OK..."), 3);
        QVERIFY(toModem("\n"));
        QCOMPARE(ModemTestAccess::mode(*modem), int(Modem::CommandMode));
        QCOMPARE(recorder->events, QStringList { "switchedToCommandMode()" });
        QVERIFY(!ModemTestAccess::switchTimerActive(*modem));
        QVERIFY(modemSilent());
    }

    // A reset during the guard second cancels the escape: no "+++" goes onto
    // the link that is up by the time the second is over.
    void resetCancelsPendingEscape_data()
    {
        QTest::addColumn<bool>("linkLost");
        QTest::newRow("link lost") << true;
        QTest::newRow("driver closed and reopened") << false;
    }
    void resetCancelsPendingEscape()
    {
        QFETCH(bool, linkLost);
        QVERIFY(toDataMode());
        QVERIFY(modem->switchToCommandMode());
        if (linkLost) {
            QSignalSpy down(modem->connection(), &AbstractConnection::disconnected);
            peer->abort();
            QTRY_VERIFY(!down.isEmpty());
        } else {
            modem->close();
        }
        QVERIFY(modem->open());
        QVERIFY(server.waitForNewConnection(2000));
        delete peer;
        peer = server.nextPendingConnection();
        fromModem.clear();
        // Past the guard second: only whole back escape sequences arrive.
        modemSilent(1300);
        for (const QByteArray& line : fromModem.split('\n')) {
            if (!line.isEmpty())
                QVERIFY2(line.startsWith("+++AT") && line.count("+++") == 1, line.constData());
        }
        QCOMPARE(ModemTestAccess::mode(*modem), int(Modem::ProbingMode));
    }

    // What follows the "OK" line in the same chunk is command-mode text, not
    // thrown away.
    void bytesAfterOkAreCommandAnswers()
    {
        QVERIFY(toDataMode());
        ModemTestAccess::setMode(*modem, Modem::SwitchingMode);
        ModemTestAccess::sendEscape(*modem);
        QVERIFY(expectFromModem("+++"));
        QVERIFY(toModem("OK\r\nREADY\r\nPART"));
        QCOMPARE(recorder->events, QStringList({ "switchedToCommandMode()", "commandAnswerAvailable(READY)" }));
        QCOMPARE(ModemTestAccess::commandText(*modem), QString("PART"));
    }

    void unexpectedAnswerAfterEscapeReinitialises()
    {
        QVERIFY(toDataMode());
        ModemTestAccess::setMode(*modem, Modem::SwitchingMode);
        ModemTestAccess::sendEscape(*modem);
        QVERIFY(expectFromModem("+++"));
        QVERIFY(toModem("OX"));
        QVERIFY(log->all().contains("Received unexpected answer after switching to Command Mode"));
        QCOMPARE(ModemTestAccess::mode(*modem), int(Modem::ProbingMode));
    }

    // No "OK" within two seconds: one failure, data mode again, and the
    // timer does not report the same escape again.
    void escapeTimeoutFailsOnce()
    {
        QVERIFY(toDataMode());
        ModemTestAccess::setMode(*modem, Modem::SwitchingMode);
        // Timed from before the escape: reading it back may take a while on
        // a busy machine.
        QElapsedTimer sinceEscape;
        sinceEscape.start();
        ModemTestAccess::sendEscape(*modem);
        QVERIFY(expectFromModem("+++"));
        QVERIFY(ModemTestAccess::switchTimerSingleShot(*modem));
        const QStringList failure { "switchToCommandModeFailed()" };
        QVERIFY(waitFor([&] { return recorder->only({ "switchToCommandModeFailed" }) == failure; }, 3000));
        QVERIFY(sinceEscape.elapsed() >= 1900);
        QCOMPARE(ModemTestAccess::mode(*modem), int(Modem::DataMode));
        QVERIFY(!ModemTestAccess::switchTimerActive(*modem));
        QVERIFY(log->all().contains("Switch to command mode failed"));
    }

    // A second request while switching fails at once.
    void switchRefusedOutsideDataMode()
    {
        QVERIFY(!modem->switchToCommandMode());
        QCOMPARE(recorder->events, QStringList { "switchToCommandModeFailed()" });
        QVERIFY(toDataMode());
        QVERIFY(modem->switchToCommandMode());
        QVERIFY(!modem->switchToCommandMode());
        QCOMPARE(recorder->events, QStringList { "switchToCommandModeFailed()" });
        QVERIFY(log->all().contains("Can't switch to Command Mode. Current mode is not Data Mode"));
        QVERIFY(!modem->switchToDataMode());
    }

    // Commands only in command mode; "O" brings back data mode once written.
    void commandsAndDataModeAgain()
    {
        QVERIFY(!modem->sendCommand("&V"));
        QVERIFY(toCommandMode());
        QVERIFY(!modem->sendBackEscSeq("?S", ""));
        QVERIFY(!modem->sendInstantMessage("x"));
        QCOMPARE(modem->write("x"), qint64(-1));
        QVERIFY(modemSilent());

        QVERIFY(modem->sendCommand("&V"));
        QVERIFY(expectFromModem("AT&V\n"));
        QCOMPARE(recorder->events, QStringList { "commandSent(&V)" });
        QVERIFY(log->all().contains("Sending command= \"AT&V\""));

        recorder->events.clear();
        QVERIFY(modem->switchToDataMode());
        QVERIFY(expectFromModem("ATO\n"));
        QCOMPARE(recorder->events, QStringList { "switchedToDataMode()" });
        QCOMPARE(ModemTestAccess::mode(*modem), int(Modem::DataMode));
    }

    // Answers are cut at carriage return plus line feed first, at a bare line
    // feed only when no such pair follows.
    void commandAnswerLines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("rest");
        QTest::newRow("line and rest") << QByteArray("OK\r\nERR") << QStringList { "OK" } << "ERR";
        QTest::newRow("crlf first") << QByteArray("A\nB\r\n") << QStringList { "A\nB" } << "";
        QTest::newRow("bare line feeds") << QByteArray("X\nY\n") << QStringList({ "X", "Y" }) << "";
        QTest::newRow("empty lines") << QByteArray("\r\n\r\n") << QStringList({ "", "" }) << "";
    }
    void commandAnswerLines()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, answers);
        QFETCH(QString, rest);
        QVERIFY(toCommandMode());
        QVERIFY(toModem(text));
        QStringList expected;
        for (const QString& a : answers)
            expected << "commandAnswerAvailable(" + a + ")";
        QCOMPARE(recorder->events, expected);
        QCOMPARE(ModemTestAccess::commandText(*modem), rest);
    }

    // A modem that never ends its line, or puts zero bytes into its text,
    // gets only whole lines up to the length limit through; nothing is held
    // beyond that limit and no log line grows with the text.
    void commandTextBounded_data()
    {
        const int limit = Modem::MaxCommandLineLength;
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("rest");
        QTest::newRow("zero bytes") << QList<QByteArray> { QByteArray("O\0K\r\nA\0", 8), QByteArray("B\r\nC") }
                                    << QStringList({ "OK", "AB" }) << "C";
        QTest::newRow("longest line") << QList<QByteArray> { QByteArray(limit, 'a'), "\r\nOK\r\n" }
                                      << QStringList({ QString(limit, 'a'), "OK" }) << "";
        QTest::newRow("unended line over the limit")
            << QList<QByteArray> { QByteArray(limit / 2 + 1, 'a'), QByteArray(limit / 2, 'a'), "bb", "b\r\nOK\r\nP" }
            << QStringList { "OK" } << "P";
        QTest::newRow("long line in one chunk")
            << QList<QByteArray> { QByteArray(limit + 1, 'a') + "\r\nOK\r\n" } << QStringList { "OK" } << "";
        QTest::newRow("long bare line feed line")
            << QList<QByteArray> { QByteArray(limit + 1, 'a'), "\nOK\n" } << QStringList { "OK" } << "";
    }
    void commandTextBounded()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, answers);
        QFETCH(QString, rest);
        QVERIFY(toCommandMode());
        log->clear();
        for (const QByteArray& chunk : chunks)
            QVERIFY(toModem(chunk));
        QStringList expected;
        for (const QString& a : answers)
            expected << "commandAnswerAvailable(" + a + ")";
        // A large chunk may take several reads.
        QTRY_COMPARE(recorder->only({ "commandAnswerAvailable" }), expected);
        QCOMPARE(ModemTestAccess::commandText(*modem), rest);
        for (const QString& message : log->all())
            QVERIFY2(message.size() < 1024, qPrintable(message.left(80)));
    }

    // Text left unfinished in command mode is gone after any change of mode:
    // it never becomes part of a later answer.
    void commandTextClearedAtModeSwitch()
    {
        QVERIFY(toCommandMode());
        QVERIFY(toModem("PARTIAL"));
        QVERIFY(modem->switchToDataMode());
        QVERIFY(expectFromModem("ATO\n"));
        QCOMPARE(ModemTestAccess::commandText(*modem), QString());

        ModemTestAccess::setMode(*modem, Modem::SwitchingMode);
        ModemTestAccess::sendEscape(*modem);
        QVERIFY(expectFromModem("+++"));
        recorder->events.clear();
        QVERIFY(toModem("OK\r\nREADY\r\n"));
        QCOMPARE(recorder->only({ "commandAnswerAvailable" }), QStringList { "commandAnswerAvailable(READY)" });
    }

    // The first poll comes a second after link-up; while probing it repeats
    // "?AL", once the mode is known it asks for the status.
    void statusPoll()
    {
        QElapsedTimer sinceLinkUp;
        sinceLinkUp.start();
        QVERIFY(expectFromModem("+++AT?AL\n"));
        QVERIFY(sinceLinkUp.elapsed() >= 800);
        QVERIFY(toDataMode());
        ModemTestAccess::statusTick(*modem);
        QVERIFY(expectFromModem("+++AT?S\n+++AT?ZE\n+++AT?X*\n"));
        QVERIFY(log->all().contains("Requesting status"));

        ModemTestAccess::setMode(*modem, Modem::CommandMode);
        ModemTestAccess::statusTick(*modem);
        QVERIFY(modemSilent());
    }

    // The message goes to the current remote address; the whole message is
    // reported as sent, commas and all.
    void instantMessages_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("plain") << "hello" << QByteArray("+++AT*SENDIM,5,7,ack,hello\n");
        QTest::newRow("commas") << "a,b" << QByteArray("+++AT*SENDIM,3,7,ack,a,b\n");
        QTest::newRow("empty") << "" << QByteArray("+++AT*SENDIM,0,7,ack,\n");
    }
    void instantMessages()
    {
        QFETCH(QString, message);
        QFETCH(QByteArray, line);
        QVERIFY(!modem->sendInstantMessage(message));
        QVERIFY(toDataMode());
        QVERIFY(toModem(answerLine("?AR", "7")));
        recorder->events.clear();
        QVERIFY(modem->sendInstantMessage(message));
        QVERIFY(expectFromModem(line));
        QCOMPARE(recorder->events, QStringList { "instantMessageSent(" + message + ")" });
    }

    void instantMessageReportsAndArrivals()
    {
        QVERIFY(toDataMode());
        QVERIFY(toModem("a" + answerLine("*SENDIM", "OK") + answerLine("", "RECVIM,3,1,2,ack,1,-2,3,4,5.5,hi")
                        + "b" + answerLine("*SENDIM", "NO")));
        QCOMPARE(recorder->events, QStringList({ "instantMessageSentStatus(true)", "instantMessageAvailable(hi)",
                                                 "instantMessageReceived(1,hi)", "instantMessageSentStatus(false)", "readyRead()" }));
        QCOMPARE(modem->readAll(), QByteArray("ab"));
    }

    // Every decoded value reaches the driver's listeners unchanged.
    void relayedValues()
    {
        QVERIFY(toDataMode());
        QVERIFY(toModem(answerLine("?S", "A B 1 2") + answerLine("?ZL", "9 8") + answerLine("?X", "c RMS=1 LEVEL=2")
                        + answerLine("?X", "log") + answerLine("?UPX", "1,2,3,4,5") + answerLine("?T", "6")
                        + answerLine("?CA", "1500") + answerLine("?AL", "3") + answerLine("?AR", "4")
                        + answerLine("!AR", "NO") + answerLine("", "DROPCNT,0")
                        + answerLine("?X", "c RMS=1 L2RBITRATE=1,2,3 R2LBITRATE=4,5,6")));
        QCOMPARE(recorder->events,
                 QStringList({ "acousticLinkStatusAvailable(A B)", "bufferFreeSpaceAvailable(1 2)",
                               "bufferSizeAvailable(9 8)", "rmsAvailable(c,1)", "integrityLevelAvailable(c,2)",
                               "logAvailable(log)", "usblAvailable(1,2,3,4,5)", "propagationTimeAvailable(6)",
                               "soundSpeedAvailable(1500)", "localAddressAvailable(3)",
                               "remoteAddressAvailable(4)", "remoteAddressSettingFailed()", "bytesDropped(0)",
                               "rmsAvailable(c,1)", "l2rBitrateAvailable(c,1,2,3)",
                               "r2lBitrateAvailable(c,4,5,6)" }));
    }

    // "!AR" confirmed: listeners hear of it before the driver adopts the
    // pending address; without one nothing changes.
    void remoteAddresses()
    {
        QVERIFY(toDataMode());
        QVERIFY(toModem(answerLine("", "RADDR,12")));
        QCOMPARE(ModemTestAccess::remoteAddress(*modem), 12);

        int seenBySignal = -1;
        connect(modem, &Modem::remoteAddressSettingSucceed,
                [&] { seenBySignal = ModemTestAccess::remoteAddress(*modem); });
        modem->pendingRemoteAddress = 9;
        QVERIFY(toModem(answerLine("!AR", "OK")));
        QCOMPARE(seenBySignal, 12);
        QCOMPARE(ModemTestAccess::remoteAddress(*modem), 9);
        QCOMPARE(modem->pendingRemoteAddress, -1);

        QVERIFY(toModem(answerLine("!AR", "OK")));
        QVERIFY(log->all().contains("Postpone Address -1!"));
        QCOMPARE(ModemTestAccess::remoteAddress(*modem), 9);

        modem->pendingRemoteAddress = 5;
        QVERIFY(toModem(answerLine("!AR", "FAIL")));
        QCOMPARE(modem->pendingRemoteAddress, -1);
        QCOMPARE(ModemTestAccess::remoteAddress(*modem), 9);

        modem->init();
        QCOMPARE(ModemTestAccess::remoteAddress(*modem), 0);
    }

    // Quiet link: probing again unless in command mode. Link down: probing,
    // no more polling.
    void linkQuietAndDown()
    {
        QVERIFY(toDataMode());
        ModemTestAccess::deactivate(*modem);
        QCOMPARE(ModemTestAccess::mode(*modem), int(Modem::ProbingMode));
        QCOMPARE(recorder->events, QStringList { "disconnected()" });

        ModemTestAccess::setMode(*modem, Modem::CommandMode);
        ModemTestAccess::deactivate(*modem);
        QCOMPARE(ModemTestAccess::mode(*modem), int(Modem::CommandMode));
        QCOMPARE(recorder->events.size(), 1);

        peer->disconnectFromHost();
        QVERIFY(waitFor([&] { return !ModemTestAccess::statusTimerActive(*modem); }));
        QCOMPARE(ModemTestAccess::mode(*modem), int(Modem::ProbingMode));
        QCOMPARE(log->count("virtual void Modem::disconnectedSlot()"), 1);
    }

    // A closed driver polls no more: its poll used to run on into the next
    // link while that was still being made. The driver is opened again at
    // the very moment a poll falls due, as when a reopen after one second
    // meets the one-second poll, and still reaches data mode.
    void reopenMeetingThePoll()
    {
        QVERIFY(toDataMode());
        modem->close();
        QVERIFY(!ModemTestAccess::statusTimerActive(*modem));
        delete peer;
        QVERIFY(modem->open());
        ModemTestAccess::statusTick(*modem);
        QVERIFY(server.waitForNewConnection(2000));
        peer = server.nextPendingConnection();
        QVERIFY(peer);
        fromModem.clear();
        QVERIFY(expectFromModem("+++AT?AL\n"));
        QVERIFY(expectFromModem("+++AT?AL\n"));
        QVERIFY(toDataMode());
    }

    // Polls queued while the modem was stalled come back as a burst of the
    // same free space. Each report is charged with what was written after
    // its request, so the burst never writes more than the modem has room
    // for, however many stale reports it holds.
    void staleFreeSpaceBurst_data()
    {
        QTest::addColumn<int>("reports");
        QTest::newRow("one report") << 1;
        QTest::newRow("three stale reports") << 3;
        QTest::newRow("fifteen stale reports") << 15;
    }
    void staleFreeSpaceBurst()
    {
        QFETCH(int, reports);
        QVERIFY(toDataMode());
        ModemTestAccess::stopStatusTimer(*modem);
        for (int i = 1; i < reports; ++i) // the set-up asked once already
            ModemTestAccess::statusTick(*modem);
        qint64 taken = 0;
        connect(modem, &Modem::bufferFreeSpaceAvailable, this,
                [&] { taken += qMax<qint64>(0, modem->write(QByteArray(5000, 'x'))); });
        QByteArray burst;
        for (int i = 0; i < reports; ++i)
            burst += answerLine("?S", "A B 1024");
        QVERIFY(toModem(burst));
        QCOMPARE(taken, qint64(1024));
        QVERIFY(waitFor([&] {
            fromModem += peer->readAll();
            return fromModem.count('x') == 1024;
        }));

        // A report asked for after the writes is taken as it is.
        fromModem.clear();
        ModemTestAccess::statusTick(*modem);
        QVERIFY(expectFromModem("+++AT?S\n+++AT?ZE\n+++AT?X*\n"));
        QVERIFY(toModem(answerLine("?S", "A B 300")));
        QCOMPARE(taken, qint64(1024 + 300));
    }

    // While user data waits for room, free space is asked for again well
    // before the next one-second poll; not when the write took everything.
    void freeSpaceAskedSoonWhileDataWaits()
    {
        QVERIFY(toDataMode());
        ModemTestAccess::stopStatusTimer(*modem);
        QVERIFY(toModem(answerLine("?S", "A B 10")));
        QCOMPARE(modem->write("0123456789"), qint64(10));
        QVERIFY(expectFromModem("0123456789"));
        QVERIFY(modemSilent(300));

        QVERIFY(toModem(answerLine("?S", "A B 10")));
        QElapsedTimer sinceWrite;
        sinceWrite.start();
        QCOMPARE(modem->write("abcdefghijklmnopqrst"), qint64(10));
        QVERIFY(expectFromModem("abcdefghij+++AT?S\n"));
        QVERIFY(sinceWrite.elapsed() < 900);
        QVERIFY(toModem(answerLine("?S", "A B 10")));
        QCOMPARE(modem->write("klmnopqrst"), qint64(10));
        QVERIFY(expectFromModem("klmnopqrst"));
        QVERIFY(modemSilent(300));
    }

    // User bytes handed to the modem and never reported sent are reported
    // when they are given up, however the link ends; never twice, and not
    // when everything was confirmed.
    void unconfirmedBytesReportedAtLinkLoss_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("confirmed");
        QTest::addColumn<qint64>("lost");
        QTest::newRow("peer closes") << "peer" << 8 << qint64(13);
        QTest::newRow("driver closed") << "close" << 8 << qint64(13);
        QTest::newRow("new set-up on the same link") << "setup" << 8 << qint64(13);
        QTest::newRow("nothing confirmed") << "peer" << 0 << qint64(20);
        QTest::newRow("everything confirmed") << "peer" << 23 << qint64(0);
    }
    void unconfirmedBytesReportedAtLinkLoss()
    {
        QFETCH(QString, how);
        QFETCH(int, confirmed);
        QFETCH(qint64, lost);
        QVERIFY(toDataMode());
        ModemTestAccess::stopStatusTimer(*modem);
        QVERIFY(toModem(answerLine("?S", "A B 100") + answerLine("?ZE", "0")));
        // 20 user bytes, 23 stuffed: each "++" carries a "-"; 8 stuffed bytes
        // confirmed are 7 user bytes, the cut falling inside a pair.
        QCOMPARE(modem->write("ab++cd++ef++ghijklmn"), qint64(20));
        if (confirmed > 0)
            QVERIFY(toModem(answerLine("?ZE", QByteArray::number(confirmed))));
        recorder->events.clear();
        if (how == "peer") {
            peer->disconnectFromHost();
            QVERIFY(waitFor([&] { return !ModemTestAccess::statusTimerActive(*modem) && ModemTestAccess::sentData(*modem).isEmpty(); }));
        } else if (how == "close") {
            modem->close();
        } else {
            ModemTestAccess::deactivate(*modem);
            QVERIFY(toModem(answerLine("?AL", "1")));
        }
        const QStringList reports = recorder->only({ "bytesLost" });
        QCOMPARE(reports, lost ? QStringList { QString("bytesLost(%1)").arg(lost) } : QStringList());
        modem->close();
        QCOMPARE(recorder->only({ "bytesLost" }), reports);
    }

    // "+" bytes at the end of the received data are held back as the
    // possible start of an answer line. When the link ends they can start
    // none: they are user data and reach the reader (the modem counts them
    // as delivered). Three of them are an escape cut short.
    void heldPlusesDeliveredWhenTheLinkEnds_data()
    {
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QByteArray>("rest");
        for (const QString& how : QStringList { "peer closes", "link quiet", "driver closed" }) {
            QTest::addRow("one, %s", qPrintable(how)) << QByteArray("ab+") << how << QByteArray("+");
            QTest::addRow("a pair without its -, %s", qPrintable(how)) << QByteArray("ab++") << how << QByteArray("++");
            QTest::addRow("an escape cut short, %s", qPrintable(how)) << QByteArray("ab+++") << how << QByteArray();
        }
    }
    void heldPlusesDeliveredWhenTheLinkEnds()
    {
        QFETCH(QByteArray, received);
        QFETCH(QString, how);
        QFETCH(QByteArray, rest);
        QVERIFY(toDataMode());
        // Read as a reader does, when told: the buffers go with the link.
        QByteArray read;
        connect(modem, &Modem::readyRead, this, [&] { read += modem->readAll(); });
        QVERIFY(toModem(received));
        QCOMPARE(read, QByteArray("ab"));
        if (how == "peer closes") {
            peer->disconnectFromHost();
            QVERIFY(waitFor([&] { return !ModemTestAccess::statusTimerActive(*modem); }));
        } else if (how == "link quiet") {
            ModemTestAccess::deactivate(*modem);
        } else {
            modem->close();
        }
        QCOMPARE(read, "ab" + rest);
        QCOMPARE(recorder->only({ "readyRead" }).size(), rest.isEmpty() ? 1 : 2);
    }

    void dropDataSendsZ2()
    {
        QVERIFY(toDataMode());
        modem->dropData();
        QVERIFY(expectFromModem("+++ATZ2\n"));
    }
};

QTEST_GUILESS_MAIN(ModemTest)
#include "tst_modem.moc"
