/*
 * Runs modemcat as a real child process against a modemsim started through SimulatorProcess, and
 * checks what reaches its standard output, standard error, recording file and exit code. Most
 * slots start their own simulator and one or two modemcat processes: bytes written to one
 * modemcat's standard input cross the simulated link between node 1 and node 2 and are compared at
 * the other modemcat's output. The waiting helpers poll while the Qt event loop runs, because that
 * loop is what delivers the bytes queued for the child processes. Recordings are read both by
 * PcapngReader and by tshark, whose per-direction totals must agree, and the failure table pairs
 * argument lists with the message and exit code expected.
 */
#include "PcapngReader.h"
#include "SimulatorProcess.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// modemcat as a real process against modemsim: user data through the whole
// chain, its events and sessions, and its exit codes.
class ModemCatTest : public QObject
{
    Q_OBJECT

private:
    // One limit, in milliseconds, serves process start, output waits and finish waits alike.
    static constexpr int WaitMs = 20000;

    static std::unique_ptr<QProcess> startCat(const QStringList& arguments)
    {
        auto cat = std::make_unique<QProcess>();
        cat->start(SimulatorProcess::program("modemcat"), arguments);
        // Null when the program has not started within WaitMs, so every caller checks the pointer
        // with QVERIFY before use.
        return cat->waitForStarted(WaitMs) ? std::move(cat) : nullptr;
    }

    // Random bytes with far more "+" (single, pairs, long runs) and line ends
    // than chance would give, so every stuffing case crosses the link.
    static QByteArray awkwardData(int size, quint32 seed)
    {
        // Seeded: the same seed yields the same bytes on every run, so a failing comparison can be
        // repeated.
        QRandomGenerator random(seed);
        const QByteArray awkward("+++\r\n-+");
        QByteArray data;
        while (data.size() < size) {
            // bounded(4) gives 0 to 3: 0 appends a run of 1 to 5 "+", 1 appends one byte picked
            // from `awkward`, and 2 or 3 append any byte, so roughly half the appends are plain
            // bytes.
            const quint32 pick = random.bounded(4);
            if (pick == 0)
                data.append(QByteArray(1 + int(random.bounded(5)), '+'));
            else if (pick == 1)
                data.append(awkward.at(int(random.bounded(awkward.size()))));
            else
                data.append(char(random.bounded(256)));
        }
        // A "+" run appended last can overshoot by up to 4 bytes (a 5-byte run added at size - 1),
        // so the result is cut back to exactly `size`.
        data.truncate(size);
        return data;
    }

    // A simulator whose nodes buffer 8 KiB, so that a few KiB go across in
    // a few status polls.
    static QString largeBufferState(const QTemporaryDir& dir)
    {
        // QSettings writes the file when `state` is destroyed on return, so the file exists before
        // the simulator is given the path.
        const QString path = dir.filePath("state.ini");
        QSettings state(path, QSettings::IniFormat);
        state.setValue("node1/ZL", 8192);
        state.setValue("node2/ZL", 8192);
        return path;
    }

    // Runs the event loop meanwhile: the other processes' input is written
    // from there.
    static bool waitForOutput(QProcess& process, int size)
    {
        // qWaitFor keeps processing events between checks and gives false once WaitMs has passed
        // without `size` bytes being available.
        return QTest::qWaitFor([&] { return process.bytesAvailable() >= size; }, WaitMs);
    }

    static bool waitForEvent(QProcess& process, QByteArray& events, const QByteArray& line)
    {
        return QTest::qWaitFor(
            [&] {
                // `events` keeps everything read so far across calls, so callers clear it when
                // only new lines may count.
                events += process.readAllStandardError();
                // The trailing newline makes only a whole line count, so "disconnected" is not
                // matched by a longer event name that merely starts with it.
                return events.contains(line + '\n');
            },
            WaitMs);
    }

private slots:
    // Rows: both ends over TCP; the second end over a pseudo-terminal at 115200; both over TCP
    // with the simulator splitting its output and adding malformed lines.
    void exchangesDataByteExact_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<bool>("secondOverPty");
        QTest::newRow("tcp") << QStringList() << false;
        QTest::newRow("tcp and pseudo-terminal") << QStringList() << true;
        QTest::newRow("chunky output, malformed lines") << QStringList({ "--chunky", "--garbage" }) << false;
    }
    void exchangesDataByteExact()
    {
        QFETCH(QStringList, faults);
        QFETCH(bool, secondOverPty);
        QTemporaryDir dir;
        // --pty is passed in every row, so pseudoTerminal(2) exists in the row that uses it.
        SimulatorProcess sim(QStringList({ "--bitrate", "200000", "--pty", "--state", largeBufferState(dir) })
                             + faults);
        QVERIFY(sim.start());
        // Two seeds give two different streams, so output that echoes its own input, or swapped
        // directions, fails the comparison.
        const QByteArray there = awkwardData(5000, 1);
        const QByteArray back = awkwardData(4000, 2);
        // The first modemcat sits on node 1 and the second on node 2, the two ends of the
        // simulated link.
        auto first = startCat({ "tcp", sim.tcpAddress(1) });
        auto second = secondOverPty ? startCat({ "serial", sim.pseudoTerminal(2) + ":b115200" })
                                    : startCat({ "tcp", sim.tcpAddress(2) });
        QVERIFY(first && second);
        first->write(there);
        second->write(back);

        // Standard input is closed only after each side holds at least as many bytes as the other
        // one wrote, and closing it is what lets each modemcat end.
        QVERIFY(waitForOutput(*second, there.size()));
        QVERIFY(waitForOutput(*first, back.size()));
        first->closeWriteChannel();
        second->closeWriteChannel();
        QVERIFY(first->waitForFinished(WaitMs));
        QVERIFY(second->waitForFinished(WaitMs));
        QCOMPARE(first->exitCode(), 0);
        QCOMPARE(second->exitCode(), 0);
        // waitForOutput checked only a lower bound; this comparison is exact, so any extra or
        // altered byte fails.
        QCOMPARE(second->readAllStandardOutput(), there);
        QCOMPARE(first->readAllStandardOutput(), back);
        QCOMPARE(sim.stop(), 0);
    }

    // A recorded run holds every chunk both ways: tshark, which nobody here
    // wrote, reads the same chunks and bytes per direction as our reader,
    // and the user data (stuffed "+" and all) went out and came back.
    void recordsBothDirections()
    {
        QTemporaryDir dir;
        SimulatorProcess sim(QStringList({ "--bitrate", "200000", "--state", largeBufferState(dir) }));
        QVERIFY(sim.start());
        const QByteArray there = awkwardData(3000, 3);
        const QByteArray back = awkwardData(2000, 4);
        const QString file = dir.filePath("run.pcapng");
        // Only the first modemcat records, so the file shows its node's traffic: `there` sent,
        // `back` received.
        auto first = startCat({ "--record", file, "tcp", sim.tcpAddress(1) });
        auto second = startCat({ "tcp", sim.tcpAddress(2) });
        QVERIFY(first && second);
        first->write(there);
        second->write(back);
        QVERIFY(waitForOutput(*second, there.size()));
        QVERIFY(waitForOutput(*first, back.size()));
        first->closeWriteChannel();
        second->closeWriteChannel();
        QVERIFY(first->waitForFinished(WaitMs));
        QVERIFY(second->waitForFinished(WaitMs));
        QCOMPARE(first->exitCode(), 0);
        // Without --events standard error stays empty on a clean run.
        QCOMPARE(first->readAllStandardError(), QByteArray());

        // Chunks and bytes per direction (1 in, 2 out, 0 an event).
        QMap<int, QPair<int, qint64>> ours;
        QStringList events;
        PcapngReader reader(file);
        QCOMPARE(reader.open(), PcapngReader::Status::Ok);
        PcapngReader::Record record;
        while (reader.next(record) == PcapngReader::Status::Ok) {
            // Kinds are mapped to the pcapng direction codes that tshark prints in the low two
            // bits of the packet flags: 1 inbound, 2 outbound, 0 for anything else, here the
            // events.
            const int direction = record.kind == PcapngReader::Record::Kind::Received ? 1
                : record.kind == PcapngReader::Record::Kind::Sent                     ? 2
                                                                                      : 0;
            // QMap's operator[] inserts a zeroed pair on first use, so counting needs no set-up
            // per direction.
            ours[direction].first++;
            ours[direction].second += record.bytes.size();
            if (direction == 0)
                events << record.text;
        }
        // value(0) returns an empty string on an empty list, so a recording without events fails
        // the comparison instead of indexing out of range.
        QCOMPARE(events.value(0), QString("opened"));
        QCOMPARE(events.last(), QString("closed"));
        // Only a lower bound, because recorded chunks may hold more than the user data written.
        QVERIFY(ours[1].second >= back.size());
        QVERIFY(ours[2].second >= there.size());

        QProcess tshark;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A temporary HOME keeps tshark's per-user configuration out of the real home folder.
        env.insert("HOME", dir.path());
        tshark.setProcessEnvironment(env);
        // One output line per frame: frame length, a tab, then the direction flags.
        tshark.start("tshark", { "-r", file, "-T", "fields", "-e", "frame.len", "-e", "frame.packet_flags_direction" });
        QVERIFY2(tshark.waitForStarted(WaitMs), "tshark does not start");
        QVERIFY(tshark.waitForFinished(WaitMs));
        QCOMPARE(tshark.exitCode(), 0);
        QMap<int, QPair<int, qint64>> theirs;
        for (const QByteArray& line : tshark.readAllStandardOutput().split('\n')) {
            if (line.isEmpty())
                continue;
            const QList<QByteArray> fields = line.split('\t');
            // Base 0 lets toUInt read tshark's hexadecimal flags, and & 3 keeps the direction
            // bits: "0x00000002" gives 2, outbound.
            const int direction = int(fields.value(1).toUInt(nullptr, 0)) & 3;
            theirs[direction].first++;
            theirs[direction].second += fields.value(0).toLongLong();
        }
        // The maps must agree key by key on both the chunk count and the byte total, events under
        // key 0 included.
        QCOMPARE(theirs, ours);
        QCOMPARE(sim.stop(), 0);
    }

    // Actions in the order given, each event on a line of its own, and the
    // answer of a command on standard output.
    void eventsMessagesAndCommands()
    {
        SimulatorProcess sim;
        QVERIFY(sim.start());
        // The listener on node 2 is started first and must reach data mode before the talker
        // starts, so the talker's message has somebody to arrive at.
        auto listener = startCat({ "--events", "tcp", sim.tcpAddress(2) });
        QVERIFY(listener);
        QByteArray heard;
        QVERIFY(waitForEvent(*listener, heard, "switchedToDataMode"));

        auto talker = startCat({ "--events", "--im", "hello there", "--esc", "?CA", "--command", "?AL",
                                 "--command", "!L9", "tcp", sim.tcpAddress(1) });
        QVERIFY(talker);
        // No user data: with standard input closed, the talker ends once its listed actions are
        // done.
        talker->closeWriteChannel();
        QVERIFY(talker->waitForFinished(WaitMs));
        QCOMPARE(talker->exitCode(), 0);
        // Only command answers reach standard output, one per line: "1" answering "?AL" (see the
        // commandAnswerAvailable event below), then "ERROR OUT OF RANGE" for "!L9".
        QCOMPARE(talker->readAllStandardOutput(), QByteArray("1\nERROR OUT OF RANGE\n"));
        const QStringList events = QString::fromLatin1(talker->readAllStandardError()).split('\n');
        for (const char* line : { "localAddressAvailable 1", "remoteAddressAvailable 2",
                                     "bufferSizeAvailable 1024", "bufferFreeSpaceAvailable 1024",
                                     "acousticLinkStatusAvailable ONLINE STABLE", "instantMessageSent hello there",
                                     "instantMessageSentStatus true", "soundSpeedAvailable 1500",
                                     "backEscSeqSent ?CA", "commandSent ?AL", "commandAnswerAvailable 1" })
            QVERIFY2(events.contains(line), line);
        // The setup sends "?CA" as well; ours is the last one.
        QVERIFY(events.indexOf("instantMessageSent hello there") < events.lastIndexOf("backEscSeqSent ?CA"));
        // The escape sequence sent last comes before the switch back to command mode.
        QVERIFY(events.lastIndexOf("backEscSeqSent ?CA") < events.indexOf("switchedToCommandMode"));
        // Exactly two switches to command mode are expected in the talker's events.
        QCOMPARE(events.count("switchedToCommandMode"), 2);

        // `heard` still holds the earlier events, which is harmless since the message line appears
        // only after it is received.
        QVERIFY(waitForEvent(*listener, heard, "instantMessageAvailable hello there"));
        listener->closeWriteChannel();
        QVERIFY(listener->waitForFinished(WaitMs));
        QCOMPARE(listener->exitCode(), 0);
    }

    // The link is cut while the modem still holds bytes it has not reported
    // sent: the next link's set-up would empty its buffer, so modemcat says
    // how many and ends at once instead of waiting out its time-out.
    void linkLossEndsWithTheLostCount()
    {
        // A slow link that the simulator cuts, so the 3000 bytes written below cannot all be
        // reported sent before the cut.
        SimulatorProcess sim({ "--bitrate", "200", "--cut-after", "400" });
        QVERIFY(sim.start());
        // The 600 s time-out lies far beyond WaitMs, so finishing within the wait shows modemcat
        // ended on the loss rather than on its time-out.
        auto cat = startCat({ "--events", "--timeout", "600", "tcp", sim.tcpAddress(1) });
        QVERIFY(cat);
        cat->write(QByteArray(3000, 'x'));
        QVERIFY(cat->waitForFinished(WaitMs));
        QCOMPARE(cat->exitCode(), 3);
        const QString error = QString::fromLatin1(cat->readAllStandardError());
        // The bytesLost event must come before the message; DotMatchesEverythingOption lets ".*"
        // span the lines in between.
        const QRegularExpression lost("\\nbytesLost (\\d+)\\n.*modemcat: the link was lost with (\\d+) bytes "
                                      "the modem had not reported sent\\n",
                                      QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = lost.match(error);
        QVERIFY2(match.hasMatch(), qPrintable(error));
        // The event and the message must give the same count.
        QCOMPARE(match.captured(1), match.captured(2));
        QVERIFY(match.captured(1).toInt() > 0);
    }

    // Other clients take the modem's port over for a moment, again and
    // again: modemcat comes back to data mode every time.
    void takeOversNeverWedgeTheDriver()
    {
        SimulatorProcess sim({ "--nodes", "1" });
        QVERIFY(sim.start());
        auto cat = startCat({ "--events", "--timeout", "600", "tcp", sim.tcpAddress(1) });
        QVERIFY(cat);
        QByteArray events;
        QVERIFY(waitForEvent(*cat, events, "switchedToDataMode"));
        // tcpAddress gives "host:port"; the intruder connects to that same port.
        const QStringList hostPort = sim.tcpAddress(1).split(':');
        for (int round = 0; round < 3; ++round) {
            // Cleared each round, so the switchedToDataMode seen in an earlier round cannot
            // satisfy this round's wait.
            events.clear();
            QTcpSocket intruder;
            intruder.connectToHost(hostPort.at(0), quint16(hostPort.at(1).toUInt()));
            QVERIFY(intruder.waitForConnected(WaitMs));
            QVERIFY(waitForEvent(*cat, events, "disconnected"));
            // Abort drops the intruder at once; modemcat must then connect again and get back to
            // data mode within WaitMs.
            intruder.abort();
            QVERIFY2(waitForEvent(*cat, events, "switchedToDataMode"), events.constData());
        }
        // Still running after three take-overs: none of them made modemcat end.
        QCOMPARE(cat->state(), QProcess::Running);
        cat->closeWriteChannel();
        QVERIFY(cat->waitForFinished(WaitMs));
        QCOMPARE(cat->exitCode(), 0);
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("exitCode");
        // Argument errors end with exit code 2; the other code used in this table is 3, when bytes
        // were not reported sent.
        QTest::newRow("no arguments") << QStringList() << "expected an interface name and an address" << 2;
        QTest::newRow("unknown option") << QStringList({ "--loud", "x", "tcp", "127.0.0.1:1" })
                                        << "unknown option --loud" << 2;
        QTest::newRow("missing value") << QStringList({ "tcp", "127.0.0.1:1", "--im" }) << "--im needs a value"
                                       << 2;
        QTest::newRow("record without a file") << QStringList({ "tcp", "127.0.0.1:1", "--record" })
                                               << "--record needs a value" << 2;
        QTest::newRow("bad time-out") << QStringList({ "--timeout", "0", "tcp", "127.0.0.1:1" })
                                      << "--timeout takes a number of seconds" << 2;
        QTest::newRow("unknown interface") << QStringList({ "carrier", "x" }) << "unknown interface carrier" << 2;
        // Waits for its time-out: the retries once a second are the behaviour.
        QTest::newRow("nobody listening") << QStringList({ "--timeout", "2", "tcp", "PORT" })
                                          << "cannot reach the modem on tcp " << 2;
        // A node without a peer never sends, so nothing is ever reported sent.
        QTest::newRow("nothing reported sent") << QStringList({ "--timeout", "2", "tcp", "LONE" })
                                               << "the modem did not report every byte sent within 2 s" << 3;
        // No retry can make these right: modemcat ends at once, long before
        // its time-out, and nothing reaches the network.
        const QList<QPair<QString, QString>> wrongAddresses {
            { "tcp", "127.0.0.1:70000" }, { "tcp", "127.0.0.1:abc" }, { "tcp", "127.0.0.1:0" },
            { "tcp", "127.0.0.1:-1" },    { "tcp", "" },              { "tcp", "999.1.1.1:9200" },
            { "tcpl", "0.0.0.0:70000" },  { "tcpl", "0.0.0.0:x" },    { "ssh", "user:pw@127.0.0.1:99999" },
        };
        // Each wrong address becomes a row expecting exit code 2 and the address quoted back in
        // the message; with a 600 s time-out, finishing within WaitMs shows modemcat did not
        // retry.
        for (const auto& wrong : wrongAddresses)
            QTest::addRow("wrong address %s %s", qPrintable(wrong.first), qPrintable(wrong.second))
                << QStringList({ "--timeout", "600", wrong.first, wrong.second })
                << QString("wrong address for %1: \"%2\"").arg(wrong.first, wrong.second) << 2;
    }
    void failures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QFETCH(int, exitCode);
        SimulatorProcess sim({ "--nodes", "1" });
        QVERIFY(sim.start());
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // A port that had a listener a moment ago and has none once `closed` stops listening.
        const QString closedAddress = QString("127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        // Rows without the "PORT" or "LONE" placeholders pass through unchanged.
        arguments.replaceInStrings("PORT", closedAddress);
        arguments.replaceInStrings("LONE", sim.tcpAddress(1));

        auto cat = startCat(arguments);
        QVERIFY(cat);
        // Gives the "LONE" row bytes whose sending the modem can never confirm.
        cat->write("data that nobody will ever confirm");
        cat->closeWriteChannel();
        QVERIFY(cat->waitForFinished(WaitMs));
        QCOMPARE(cat->exitCode(), exitCode);
        const QString error = QString::fromLatin1(cat->readAllStandardError());
        QVERIFY2(error.startsWith("modemcat: " + message), qPrintable(error));
        QVERIFY(error.count('\n') <= 2); // the message, and the usage for bad arguments
    }
};

// Needs only QCoreApplication: no widgets, just processes, sockets and the event loop.
QTEST_GUILESS_MAIN(ModemCatTest)
#include "tst_modemcat.moc"
