/*
 * Runs the simulator as a child process in each test and drives it with the Modem class, over a
 * TCP address or, with "--pty", a pseudo-terminal, checking the signals the driver emits and the
 * answers it gets. openModem returns a driver whose setup has finished, taking its first
 * free-space report as the sign. commandSession switches that driver to command mode, sends
 * commands one at a time and collects one answer per command. Some tests bypass the driver and
 * talk to a node over a raw QTcpSocket, encoding and decoding user data with PlusStuffer and
 * PlusDestuffer. storedSettingsSurviveARestart and receiverSideCutKeepsTheChunkInFlight pass
 * settings to the simulator through an INI state file in a temporary directory.
 */
#include "ConnectionFactory.h"
#include "AbstractConnection.h"
#include "Modem.h"
#include "PlusDestuffer.h"
#include "PlusStuffer.h"
#include "SimulatorProcess.h"

#include <QLoggingCategory>
#include <QSettings>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The driver of the core library against the simulator as a real process,
// over loopback TCP and over the simulator's pseudo-terminals.
class ModemSimTest : public QObject
{
    Q_OBJECT

private:
    // Upper bound in milliseconds for every wait on a signal, a process or a socket, and for the
    // QTRY macros.
    static constexpr int SetupMs = 5000;

    // The driver on node `node`, opened and through its setup: data mode,
    // remote address and free space known.
    static std::unique_ptr<Modem> openModem(const SimulatorProcess& sim, int node, bool serial = false)
    {
        // A serial link takes the simulator's pseudo-terminal path with the ":b115200" suffix
        // appended, while a TCP link takes the node's address as given.
        const QString address = serial ? sim.pseudoTerminal(node) + ":b115200" : sim.tcpAddress(node);
        auto modem = std::make_unique<Modem>(ConnectionFactory::create(serial ? "serial" : "tcp", address));
        // The spy is attached before open(), so a report emitted inside open() is still recorded.
        QSignalSpy space(modem.get(), SIGNAL(bufferFreeSpaceAvailable(QList<int>)));
        // space.count() covers a report that already arrived during open(); otherwise it waits up
        // to SetupMs. A null return lets callers simply QVERIFY(modem).
        if (!modem->open() || !(space.count() || space.wait(SetupMs)))
            return nullptr;
        return modem;
    }

    // Returns one answer per command, in order; on a timeout it returns the answers so far plus a
    // failure text, so a QCOMPARE against the expected list shows where the session stopped.
    static QStringList commandSession(Modem& modem, const QStringList& commands)
    {
        QStringList answers;
        QSignalSpy inCommandMode(&modem, SIGNAL(switchedToCommandMode()));
        QSignalSpy answer(&modem, SIGNAL(commandAnswerAvailable(QString)));
        if (!modem.switchToCommandMode() || !inCommandMode.wait(SetupMs))
            return { "no command mode" };
        for (const QString& command : commands) {
            modem.sendCommand(command);
            // Waits until the spy holds one more entry than has been collected. For example, after
            // two commands it waits for a third entry, which also covers an answer that arrived
            // before the wait started.
            while (answer.count() < answers.size() + 1) {
                if (!answer.wait(SetupMs))
                    return answers << "no answer to " + command;
            }
            // Reads entry answers.size(), the first one not yet collected, rather than the last,
            // so each answer stays paired with its own command.
            answers << answer.at(answers.size()).at(0).toString();
        }
        return answers;
    }

private slots:
    // The driver's trace of every byte would bury a failure.
    void initTestCase() { QLoggingCategory::setFilterRules("default.debug=false"); }

    // The same probe test runs once over TCP and once over a pseudo-terminal.
    void probingIntoDataMode_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::newRow("tcp") << false;
        QTest::newRow("pseudo-terminal") << true;
    }
    void probingIntoDataMode()
    {
        QFETCH(bool, serial);
        SimulatorProcess sim({ "--pty" });
        QVERIFY(sim.start());
        // Built by hand rather than with openModem, so every spy is in place before open() and
        // sees the first emission of each setup signal.
        auto modem = std::make_unique<Modem>(ConnectionFactory::create(
            serial ? "serial" : "tcp", serial ? sim.pseudoTerminal(2) + ":b115200" : sim.tcpAddress(2)));
        QSignalSpy dataMode(modem.get(), SIGNAL(switchedToDataMode()));
        QSignalSpy local(modem.get(), SIGNAL(localAddressAvailable(int)));
        QSignalSpy remote(modem.get(), SIGNAL(remoteAddressAvailable(int)));
        QSignalSpy size(modem.get(), SIGNAL(bufferSizeAvailable(QList<int>)));
        QSignalSpy status(modem.get(), SIGNAL(acousticLinkStatusAvailable(QString)));
        QSignalSpy space(modem.get(), SIGNAL(bufferFreeSpaceAvailable(QList<int>)));
        QSignalSpy soundSpeed(modem.get(), SIGNAL(soundSpeedAvailable(int)));
        QVERIFY(modem->open());
        // Sound speed is treated as the end of setup. The checks below read each spy's first
        // entry, and any of them fails if its signal had not arrived by then.
        QTRY_VERIFY_WITH_TIMEOUT(soundSpeed.count() == 1, SetupMs);

        QCOMPARE(dataMode.count(), 1);
        QCOMPARE(local.at(0).at(0).toInt(), 2);
        QCOMPARE(remote.at(0).at(0).toInt(), 1); // the next node, round the ring
        QCOMPARE(size.at(0).at(0).value<QList<int>>(), QList<int>({ 1024 }));
        QCOMPARE(status.at(0).at(0).toString(), QString("ONLINE STABLE"));
        QCOMPARE(space.at(0).at(0).value<QList<int>>(), QList<int>({ 1024 }));
        QCOMPARE(soundSpeed.at(0).at(0).toInt(), 1500);
        // The driver is destroyed before stop(), whose result is expected to be exit code 0.
        modem.reset();
        QCOMPARE(sim.stop(), 0);
    }

    // Settings in command mode, back to data mode, and a modem found still
    // in command mode by the next driver.
    void commandModeRoundTrip()
    {
        SimulatorProcess sim;
        QVERIFY(sim.start());
        auto modem = openModem(sim, 1);
        QVERIFY(modem);
        // Answers pair with commands by position: the first "?L" reads 0, "!L3" sets 3, so the
        // second "?L" reads 3, "!L9" and "!Lx" are refused, and "!AR7" moves node 1's remote
        // address from 2 to 7.
        const QStringList commands { "?L", "!L3", "?L", "!L9", "!Lx", "?NOSUCH", "I", "?AR", "!AR7", "?AR" };
        const QStringList expected { "0", "OK", "3", "ERROR OUT OF RANGE", "ERROR WRONG FORMAT",
                                     "ERROR UNKNOWN COMMAND", "T4R-SIM 1.0", "2", "OK", "7" };
        QCOMPARE(commandSession(*modem, commands), expected);

        QSignalSpy dataMode(modem.get(), SIGNAL(switchedToDataMode()));
        QSignalSpy remote(modem.get(), SIGNAL(remoteAddressAvailable(int)));
        // The switch is expected to emit switchedToDataMode synchronously, since the count is
        // checked without waiting.
        QVERIFY(modem->switchToDataMode());
        QCOMPARE(dataMode.count(), 1);
        // The query goes out from data mode, and the answer arrives as remoteAddressAvailable(7),
        // showing that the change made in command mode held.
        QVERIFY(modem->sendBackEscSeq("?AR", QString()));
        QVERIFY(remote.wait(SetupMs));
        QCOMPARE(remote.at(0).at(0).toInt(), 7);

        // Left in command mode, the modem answers the next driver's probe
        // with an error line, and the driver takes it back to data mode.
        QCOMPARE(commandSession(*modem, { "?L" }), QStringList({ "3" }));
        // The old driver is destroyed while node 1 is in command mode, and a new driver on the
        // same address must find its way back to data mode during its probe.
        modem.reset();
        modem = std::make_unique<Modem>(ConnectionFactory::create("tcp", sim.tcpAddress(1)));
        QSignalSpy probed(modem.get(), SIGNAL(switchedToDataMode()));
        QSignalSpy local(modem.get(), SIGNAL(localAddressAvailable(int)));
        QVERIFY(modem->open());
        QVERIFY(probed.wait(SetupMs));
        QVERIFY(modem->sendBackEscSeq("?AL", QString()));
        QTRY_VERIFY_WITH_TIMEOUT(local.count() >= 1, SetupMs);
        // Local address 1 confirms that the second driver talks to node 1 in data mode.
        QCOMPARE(local.last().at(0).toInt(), 1);
    }

    void storedSettingsSurviveARestart()
    {
        // The directory, and the state file inside it, are removed when the test returns.
        QTemporaryDir dir;
        const QString state = dir.filePath("state.ini");
        {
            // The inner scope destroys the first simulator and its driver before the file is read
            // and a second simulator starts on it.
            SimulatorProcess sim({ "--state", state });
            QVERIFY(sim.start());
            auto modem = openModem(sim, 2);
            QVERIFY(modem);
            // "&W" comes after "!ZL2048" and "!CA1480" but before "!L2", so only the first two
            // settings are stored. The second run checks that they come back and that L is 0
            // again.
            QCOMPARE(commandSession(*modem, { "!ZL2048", "!CA1480", "&W", "!L2" }),
                     QStringList({ "OK", "OK", "OK", "OK" }));
        }
        // Read straight from the INI file under group "node2", without going through the
        // simulator.
        QCOMPARE(QSettings(state, QSettings::IniFormat).value("node2/ZL").toInt(), 2048);

        SimulatorProcess sim({ "--state", state });
        QVERIFY(sim.start());
        auto modem = std::make_unique<Modem>(ConnectionFactory::create("tcp", sim.tcpAddress(2)));
        QSignalSpy size(modem.get(), SIGNAL(bufferSizeAvailable(QList<int>)));
        QSignalSpy soundSpeed(modem.get(), SIGNAL(soundSpeedAvailable(int)));
        QVERIFY(modem->open());
        QVERIFY(soundSpeed.wait(SetupMs));
        // The buffer size is expected to have been reported before the sound speed, since its
        // first entry is read without waiting.
        QCOMPARE(size.at(0).at(0).value<QList<int>>(), QList<int>({ 2048 }));
        QCOMPARE(soundSpeed.at(0).at(0).toInt(), 1480);
        QCOMPARE(commandSession(*modem, { "?L" }), QStringList({ "0" })); // not stored
    }

    // Rows cover delivery to node 2 over TCP and over a pseudo-terminal. A third TCP row retargets
    // the sender to address 9, for which the report must say not delivered.
    void instantMessageWithDeliveryReport_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::addColumn<int>("address");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("tcp") << false << 2 << true;
        QTest::newRow("pseudo-terminal") << true << 2 << true;
        QTest::newRow("no such node") << false << 9 << false;
    }
    void instantMessageWithDeliveryReport()
    {
        QFETCH(bool, serial);
        QFETCH(int, address);
        QFETCH(bool, delivered);
        SimulatorProcess sim({ "--pty", "--bitrate", "50000" });
        QVERIFY(sim.start());
        auto sender = openModem(sim, 1, serial);
        auto receiver = openModem(sim, 2, serial);
        QVERIFY(sender && receiver);
        // Node 1's remote address is 2 by default (the "?AR" answer in commandModeRoundTrip), so
        // only the undelivered row changes it.
        if (address != 2) {
            QSignalSpy confirmed(sender.get(), SIGNAL(remoteAddressSettingSucceed()));
            QVERIFY(sender->sendBackEscSeq("!AR" + QString::number(address), QString()));
            // The public pendingRemoteAddress field is set to the requested address before the
            // test waits for remoteAddressSettingSucceed.
            sender->pendingRemoteAddress = address;
            QVERIFY(confirmed.wait(SetupMs));
        }
        QSignalSpy report(sender.get(), SIGNAL(instantMessageSentStatus(bool)));
        QSignalSpy message(receiver.get(), SIGNAL(instantMessageAvailable(QString)));
        // The text holds "+++", the same bytes that start the raw command writes in later tests,
        // so the delivered case checks that they arrive as plain message content.
        const QString text = "hi, +++ there";
        QVERIFY(sender->sendInstantMessage(text));
        QVERIFY(report.wait(SetupMs));
        QCOMPARE(report.at(0).at(0).toBool(), delivered);
        if (delivered) {
            QTRY_COMPARE_WITH_TIMEOUT(message.count(), 1, SetupMs);
            QCOMPARE(message.at(0).at(0).toString(), text);
        } else {
            // With no delivery there is no signal to wait for, so the test waits 300 ms to give a
            // stray message time to show up before asserting none did.
            QTest::qWait(300);
            QCOMPARE(message.count(), 0);
        }
    }

    // A new fix about every two seconds, in the device frame or the
    // motion-compensated one, at a plausible range.
    void usblFixesArrive_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("device frame") << "?UP";
        QTest::newRow("motion-compensated") << "?UPX";
    }
    void usblFixesArrive()
    {
        QFETCH(QString, query);
        SimulatorProcess sim;
        QVERIFY(sim.start());
        auto modem = openModem(sim, 1);
        QVERIFY(modem);
        QSignalSpy fixes(modem.get(), SIGNAL(usblAvailable(int, int, double, double, double)));
        // Collects distinct values of the first signal argument. Two distinct values mean that at
        // least one new fix arrived between queries.
        QSet<int> counters;
        QElapsedTimer clock;
        clock.start();
        // Queries every 250 ms or so, for at most 8 s in total, until two distinct counters have
        // been seen.
        while (counters.size() < 2 && clock.elapsed() < 8000) {
            QVERIFY(modem->sendBackEscSeq(query, QString()));
            QVERIFY(fixes.wait(SetupMs));
            counters << fixes.last().at(0).toInt();
            QTest::qWait(250);
        }
        QCOMPARE(counters.size(), 2);
        QVERIFY(!counters.contains(0));
        const QList<QVariant> fix = fixes.last();
        QCOMPARE(fix.at(1).toInt(), 2); // the tracked node
        // The range is the Euclidean norm of arguments 2 to 4. For example, (300, 400, 0) gives
        // 500, which lies inside the accepted 50 to 1000.
        const double range = std::sqrt(std::pow(fix.at(2).toDouble(), 2) + std::pow(fix.at(3).toDouble(), 2)
                                       + std::pow(fix.at(4).toDouble(), 2));
        QVERIFY2(range > 50 && range < 1000, qPrintable(QString::number(range)));
        QVERIFY(fix.at(4).toDouble() < 0); // the remote node is deeper
    }

    // More than the free space at once: the rest is dropped and reported,
    // and the driver gets the space back.
    void dropCountAfterOverrun()
    {
        SimulatorProcess sim({ "--bitrate", "2000" });
        QVERIFY(sim.start());
        auto modem = openModem(sim, 1);
        QVERIFY(modem);
        QSignalSpy dropped(modem.get(), SIGNAL(bytesDropped(int)));
        // Writes raw bytes past the driver. The free space at setup is 1024, so 3000 bytes should
        // overrun by 1976.
        QCOMPARE(modem->connection()->write(QByteArray(3000, 'x')), qint64(3000));
        QVERIFY(dropped.wait(SetupMs));
        QCOMPARE(dropped.at(0).at(0).toInt(), 3000 - 1024);
        // "?ZD" reads the drop count of 1976, "!ZD" clears it, and the next "?ZD" reads 0.
        QCOMPARE(commandSession(*modem, { "?ZD", "!ZD", "?ZD" }), QStringList({ "1976", "OK", "0" }));
    }

    void recoversAfterTheLinkIsCut()
    {
        SimulatorProcess sim({ "--cut-after", "600" });
        QVERIFY(sim.start());
        auto modem = openModem(sim, 1);
        QVERIFY(modem);
        QSignalSpy lost(modem.get(), SIGNAL(disconnected()));
        QSignalSpy dataMode(modem.get(), SIGNAL(switchedToDataMode()));
        QVERIFY(lost.wait(SetupMs)); // the status poll soon passes 600 bytes
        // What a service does after a loss, without its one-second pause.
        modem->close();
        QVERIFY(modem->open());
        QVERIFY(dataMode.wait(SetupMs));
        // The peer on node 2 is opened only after recovery, so the message has a receiver.
        auto peer = openModem(sim, 2);
        QVERIFY(peer);
        QSignalSpy report(modem.get(), SIGNAL(instantMessageSentStatus(bool)));
        // Retries sendInstantMessage until it returns true or SetupMs passes.
        QTRY_VERIFY_WITH_TIMEOUT(modem->sendInstantMessage("back"), SetupMs);
        QVERIFY(report.wait(SetupMs));
        QCOMPARE(report.at(0).at(0).toBool(), true);
    }

    // Each program is run with both forms of the help option, and the expected column is a
    // substring its standard output must contain.
    void helpGoesToStandardOutput_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected");
        QTest::newRow("modemsim --help") << "modemsim" << "--help" << "--cut-every";
        QTest::newRow("modemsim -h") << "modemsim" << "-h" << "--bitrate";
        QTest::newRow("modemcat --help") << "modemcat" << "--help" << "usage: modemcat";
        QTest::newRow("modemcat -h") << "modemcat" << "-h" << "usage: modemcat";
    }
    void helpGoesToStandardOutput()
    {
        QFETCH(QString, program);
        QFETCH(QString, option);
        QFETCH(QString, expected);
        QProcess process;
        process.start(SimulatorProcess::program(program), { option });
        QVERIFY(process.waitForFinished(SetupMs));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(process.readAllStandardOutput().contains(expected.toLatin1()));
        // Help must write nothing to standard error.
        QCOMPARE(process.readAllStandardError(), QByteArray());
    }

    // The receiving host's link is cut in the middle of a chunk of user
    // data: the rest of that chunk waits for the next host, with what came
    // over the water meanwhile, and nothing is lost or doubled.
    void receiverSideCutKeepsTheChunkInFlight()
    {
        QTemporaryDir dir;
        const QString state = dir.filePath("state.ini");
        // As storedSettingsSurviveARestart shows, the stored ZL becomes the node's buffer size.
        // Here node 1 gets 16384, more than the 6000 data bytes.
        QSettings(state, QSettings::IniFormat).setValue("node1/ZL", 16384);
        SimulatorProcess sim({ "--bitrate", "200000", "--cut-after", "300", "--state", state });
        QVERIFY(sim.start());
        // Connects a plain socket to a node's "host:port" address and yields null if the
        // connection does not come up within SetupMs.
        auto socketTo = [&](int node) {
            auto socket = std::make_unique<QTcpSocket>();
            const QStringList hostPort = sim.tcpAddress(node).split(':');
            socket->connectToHost(hostPort.at(0), quint16(hostPort.at(1).toUInt()));
            return socket->waitForConnected(SetupMs) ? std::move(socket) : nullptr;
        };
        QByteArray data;
        for (int i = 0; i < 6000; ++i)
            data += i % 7 < 3 ? '+' : char('a' + i % 26); // runs of three "+" across the cut
        // The receiving host connects before the sender writes anything.
        auto firstHost = socketTo(2);
        auto sender = socketTo(1);
        QVERIFY(firstHost && sender);
        // Bytes written past the driver are encoded here with PlusStuffer and decoded on the
        // receiving side with PlusDestuffer, and the final comparison is made against the
        // unencoded data.
        PlusStuffer stuffer;
        stuffer.append(data);
        sender->write(stuffer.bytes());

        QByteArray first;
        // The comma expression gathers every read until the simulator closes the connection at the
        // cut.
        QTRY_VERIFY_WITH_TIMEOUT((first += firstHost->readAll(), firstHost->state() == QAbstractSocket::UnconnectedState),
                                 SetupMs);
        // One last read picks up bytes that were buffered before the disconnect was seen.
        first += firstHost->readAll();
        // The cut comes after 300 bytes, but never right after a "+".
        QVERIFY2(first.size() >= 300 && first.size() <= 304, qPrintable(QString::number(first.size())));
        QVERIFY(!first.endsWith('+'));
        auto secondHost = socketTo(2);
        QVERIFY(secondHost);
        PlusDestuffer received;
        received.append(first);
        PlusDestuffer rest; // a new host gets a stream of its own
        QTRY_VERIFY_WITH_TIMEOUT((rest.append(secondHost->readAll()),
                                  received.bytes().size() + rest.bytes().size() >= data.size()),
                                 SetupMs);
        // The two decoded pieces joined in order must equal the original exactly, which fails if
        // any byte was lost or repeated.
        QCOMPARE(received.bytes() + rest.bytes(), data);
    }

    // A host that never reads is cut off once a bounded amount of output
    // waits for it, and the simulator's memory stays bounded.
    void hostThatNeverReadsIsCutOff()
    {
        SimulatorProcess sim({ "--nodes", "1" });
        QVERIFY(sim.start());
        // Memory use before any host connects serves as the baseline.
        const qint64 before = sim.residentKiB();
        QVERIFY(before > 0);
        QTcpSocket host;
        // A one-byte read buffer keeps Qt from draining the socket, so the simulator's output for
        // this host backs up on its side.
        host.setReadBufferSize(1);
        const QStringList hostPort = sim.tcpAddress(1).split(':');
        host.connectToHost(hostPort.at(0), quint16(hostPort.at(1).toUInt()));
        QVERIFY(host.waitForConnected(SetupMs));
        // Each write sends 10000 copies of the poll line in one batch.
        const QByteArray polls = QByteArray("+++AT?X*\n").repeated(10000);
        // At most 100 rounds, and the loop stops early once the simulator drops the connection.
        for (int round = 0; round < 100 && host.state() == QAbstractSocket::ConnectedState; ++round) {
            host.write(polls);
            // Waits until Qt has passed the whole batch to the system, or until the connection is
            // gone.
            QTRY_VERIFY_WITH_TIMEOUT(host.bytesToWrite() == 0 || host.state() != QAbstractSocket::ConnectedState,
                                     SetupMs);
        }
        QTRY_VERIFY_WITH_TIMEOUT(host.state() == QAbstractSocket::UnconnectedState, SetupMs);
        const qint64 after = sim.residentKiB();
        // Growth must stay under 32 MiB, since 32 * 1024 is a value in KiB.
        QVERIFY2(after - before < 32 * 1024, qPrintable(QString("%1 KiB -> %2 KiB").arg(before).arg(after)));
    }

    // A host that sends instant messages without waiting for their reports
    // gets the excess refused at once; the modem holds a bounded number.
    void instantMessageFloodIsBounded()
    {
        SimulatorProcess sim;
        QVERIFY(sim.start());
        QTcpSocket host;
        const QStringList hostPort = sim.tcpAddress(1).split(':');
        host.connectToHost(hostPort.at(0), quint16(hostPort.at(1).toUInt()));
        QVERIFY(host.waitForConnected(SetupMs));
        const int messages = 5000;
        // 5000 send commands in one write, with no reads in between.
        host.write(QByteArray("+++AT*SENDIM,2,2,noack,hi\n").repeated(messages));
        QByteArray answers;
        const QByteArray failed("FAILED");
        // Expects every message but 32 to be refused. For example, 5000 - 32 = 4968 "FAILED"
        // answers means the modem holds 32.
        QTRY_VERIFY_WITH_TIMEOUT((answers += host.readAll(), answers.count(failed) >= messages - 32), SetupMs);
        // A short extra wait and a second read confirm that no further refusals follow the
        // expected count.
        QTest::qWait(50);
        answers += host.readAll();
        QCOMPARE(answers.count(failed), messages - 32);
        // The simulator must still exit with code 0 after the flood.
        QCOMPARE(sim.stop(), 0);
    }

    void refusedEscapeFailsTheSwitch()
    {
        SimulatorProcess sim({ "--refuse-escape" });
        QVERIFY(sim.start());
        auto modem = openModem(sim, 1);
        QVERIFY(modem);
        QSignalSpy failed(modem.get(), SIGNAL(switchToCommandModeFailed()));
        QSignalSpy local(modem.get(), SIGNAL(localAddressAvailable(int)));
        // The request itself succeeds; the refusal arrives later as switchToCommandModeFailed.
        QVERIFY(modem->switchToCommandMode());
        QVERIFY(failed.wait(SetupMs));
        QVERIFY(modem->sendBackEscSeq("?AL", QString()));
        QVERIFY(local.wait(SetupMs)); // still in data mode
    }
};

QTEST_GUILESS_MAIN(ModemSimTest)
#include "tst_modemsim.moc"
