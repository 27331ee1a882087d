// Goodput of the data terminal through modemsim at its default bit rate and
// transmit buffer: a file from one terminal to the other, timed until the
// sending modem reported every byte sent and until the last byte arrived.
#include "SimulatorProcess.h"

#include "ConnectionFactory.h"
#include "DataSender.h"
#include "DataTerminal.h"
#include "Modem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {
constexpr int WaitMs = 120000;

// Installed during static initialisation, before main runs, this handler drops every Qt message,
// so the services' log lines are neither printed nor timed.
struct QuietMessages
{
    QuietMessages() { qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}); }
} quietMessages;

// Hands back a terminal on TCP to one simulated modem only once its service reported free transmit
// buffer space, taken here as the sign that the link is up; after WaitMs without that report it
// returns null.
std::unique_ptr<DataTerminal> terminal(const QString& address)
{
    auto service = std::make_unique<DataTerminal>();
    service->setModem(new Modem(ConnectionFactory::create("tcp", address)));
    service->start();
    QSignalSpy freeSpace(service.get(), &AbstractService::bufferFreeSpaceAvailable);
    return freeSpace.wait(WaitMs) ? std::move(service) : nullptr;
}

bool waitUntil(const std::function<bool()>& done)
{
    // qWaitFor keeps processing events while it polls, so the sockets and timers of both terminals
    // go on working during the wait.
    return QTest::qWaitFor(done, WaitMs);
}

void BM_FileThroughSimulator(benchmark::State& state)
{
    const int size = int(state.range(0));
    QTemporaryDir dir;
    SimulatorProcess sim;
    if (!dir.isValid() || !sim.start()) {
        state.SkipWithError("modemsim did not start");
        return;
    }
    auto from = terminal(sim.tcpAddress(1));
    auto to = terminal(sim.tcpAddress(2));
    if (!from || !to) {
        state.SkipWithError("no link to the simulated modems");
        return;
    }
    // A fixed seed makes every run send the same bytes.
    QRandomGenerator random(16);
    QByteArray data(size, Qt::Uninitialized);
    for (char& byte : data)
        byte = char(random.bounded(256));
    QFile file(dir.filePath("data.bin"));
    file.open(QIODevice::WriteOnly);
    file.write(data);
    file.close();
    // The receiver's count of arrived bytes is read from this label's text and the outcome from
    // the sender's signal; both are found by object name, so those names must stay as they are.
    auto* received = to->findChild<QLabel*>("receivedLabel");
    auto* sender = from->findChild<DataSender*>("dataSender");

    for (auto _ : state) {
        // The label's count goes on growing from file to file, so arrival means growth by `size`
        // from here.
        const qint64 receivedBefore = received->text().toLongLong();
        QSignalSpy finished(sender, &DataSender::fileFinished);
        QElapsedTimer clock;
        clock.start();
        from->sendFile(file.fileName());
        qint64 reportedMs = -1;
        qint64 arrivedMs = -1;
        // Each moment is stamped the first time a poll sees it, in whichever order the two come;
        // the wait ends once both are stamped.
        const bool done = waitUntil([&] {
            if (reportedMs < 0 && finished.count() > 0)
                reportedMs = clock.elapsed();
            if (arrivedMs < 0 && received->text().toLongLong() >= receivedBefore + size)
                arrivedMs = clock.elapsed();
            return reportedMs >= 0 && arrivedMs >= 0;
        });
        if (!done || finished.at(0).at(0).value<DataSender::Outcome>() != DataSender::Completed) {
            state.SkipWithError("the file did not go across");
            return;
        }
        const double reportedSeconds = reportedMs / 1000.0;
        const double arrivedSeconds = arrivedMs / 1000.0;
        // The iteration's time is the arrival time, so setup is not counted; 4096 bytes arriving
        // after 20 s give an arrived_Bps of 204.8.
        state.SetIterationTime(arrivedSeconds);
        state.counters["reported_Bps"] = size / reportedSeconds;
        state.counters["arrived_Bps"] = size / arrivedSeconds;
    }
    // The reference: 2000 bits a second are 250 bytes a second, to hold the two goodputs against.
    state.counters["bitrate_Bps"] = 2000 / 8.0;
}
BENCHMARK(BM_FileThroughSimulator)->Arg(4096)->Arg(16384)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A value already set in the environment wins over the one built in.
    if (qEnvironmentVariableIsEmpty("OXA_BIN_DIR"))
        qputenv("OXA_BIN_DIR", OXA_BIN_DIR);
    QApplication app(argc, argv);
    // QSignalSpy can only keep the Outcome argument when its type is registered; it is read back
    // with value<>() after each file.
    qRegisterMetaType<DataSender::Outcome>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
