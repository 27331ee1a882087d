// The modem configurator against the real simulator: how long a full
// download and a one-setting upload take, how much of that is the escape to
// command mode (the driver's guard wait and the modem's guard time), and the
// process CPU time spent per session; then the CPU the open form uses while
// nobody touches it.
#include "SimulatorProcess.h"

#include "AbstractService.h"
#include "ConnectionFactory.h"
#include "Modem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPluginLoader>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <memory>

namespace {

// Upper bound in milliseconds for each wait on a modem signal; a session step that takes longer
// counts as failed.
constexpr int WaitMs = 10000;

struct QuietMessages
{
    // A global object, so this runs before main and drops every Qt message of the process; only
    // the benchmark's own report is printed.
    QuietMessages() { qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}); }
} quietMessages;

// CPU time of the whole process, all threads, in seconds; the difference of two calls is the CPU
// spent between them.
double cpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Lets the Qt event loop run for `ms` milliseconds, so timers, sockets and the form keep working
// meanwhile.
void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A configurator from the built plug-in on node 1 of a fresh simulator, in data mode.
struct Bench
{
    Bench()
    {
        // `home` is declared before `simulator`, so it exists here; each Bench runs with its own
        // empty home directory.
        qputenv("HOME", home.path().toLocal8Bit());
        // Every early return leaves `ready` false, and callers check it before touching `service`
        // or `modem`.
        if (!simulator.start())
            return;
        QPluginLoader loader(SimulatorProcess::program("services/libparamdesk.so"));
        auto* prototype = qobject_cast<AbstractService*>(loader.instance());
        if (!prototype)
            return;
        service.reset(prototype->createInstance());
        modem = new Modem(ConnectionFactory::create("tcp", simulator.tcpAddress(1)));
        service->setModem(modem);
        // The spy exists before start(), so a switch to data mode during start() is still caught.
        QSignalSpy dataMode(modem, &Modem::switchedToDataMode);
        service->start();
        ready = dataMode.wait(WaitMs);
    }

    // One session started by `button`; false when it did not end in data mode.
    bool session(const char* button, double& switchMs, double& totalMs, double& cpuMs)
    {
        // Both spies are made before the click so that neither signal can be missed; `switchMs`
        // runs from the click to command mode, `totalMs` until data mode again.
        QSignalSpy commandMode(modem, &Modem::switchedToCommandMode);
        QSignalSpy dataMode(modem, &Modem::switchedToDataMode);
        const double cpuStart = cpuSeconds();
        QElapsedTimer timer;
        timer.start();
        service->findChild<QPushButton*>(button)->click();
        if (!commandMode.wait(WaitMs))
            return false;
        switchMs = double(timer.nsecsElapsed()) / 1e6;
        if (!dataMode.wait(WaitMs))
            return false;
        totalMs = double(timer.nsecsElapsed()) / 1e6;
        // For example, 0.012 CPU seconds between the two readings gives 12 ms.
        cpuMs = (cpuSeconds() - cpuStart) * 1e3;
        return true;
    }

    QTemporaryDir home;
    SimulatorProcess simulator { { "--nodes", "1" } };
    std::unique_ptr<AbstractService> service;
    Modem* modem = nullptr;
    bool ready = false;
};

void measureSessions(benchmark::State& state, const char* button, const std::function<void(Bench&, int)>& edit)
{
    Bench bench;
    double ignored = 0;
    // An untimed first download; if it fails, the benchmark is skipped rather than timing a broken
    // session.
    if (!bench.ready || !bench.session("downloadButton", ignored, ignored, ignored)) {
        state.SkipWithError("no configurator on the simulator");
        return;
    }
    double switchSum = 0, exchangeSum = 0, cpuSum = 0;
    int round = 0;
    for (auto _ : state) {
        // `edit` runs before each session with the round number, outside the timed part.
        edit(bench, round++);
        double switchMs = 0, totalMs = 0, cpuMs = 0;
        if (!bench.session(button, switchMs, totalMs, cpuMs)) {
            state.SkipWithError("session did not end");
            return;
        }
        // With UseManualTime this whole session, in seconds, is the iteration's time.
        state.SetIterationTime(totalMs / 1e3);
        switchSum += switchMs;
        exchangeSum += totalMs - switchMs;
        cpuSum += cpuMs;
    }
    // The counters are means per iteration.
    const double n = double(state.iterations());
    state.counters["switch_ms"] = switchSum / n;
    state.counters["exchange_ms"] = exchangeSum / n;
    state.counters["cpu_ms"] = cpuSum / n;
}

void BM_Download(benchmark::State& state)
{
    measureSessions(state, "downloadButton", [](Bench&, int) {});
}

void BM_UploadOneSetting(benchmark::State& state)
{
    measureSessions(state, "uploadButton", [](Bench& bench, int round) {
        // Alternates 5 and 6 (round 0 gives 5, round 1 gives 6), so each upload changes the
        // setting.
        bench.service->findChild<QSpinBox*>("localAddressSpinBox")->setValue(5 + round % 2);
    });
}

// CPU share of the whole process over two seconds of an open, downloaded form.
void BM_IdleForm(benchmark::State& state)
{
    Bench bench;
    double ignored = 0;
    if (!bench.ready || !bench.session("downloadButton", ignored, ignored, ignored)) {
        state.SkipWithError("no configurator on the simulator");
        return;
    }
    double cpuPercent = 0;
    for (auto _ : state) {
        const double cpuStart = cpuSeconds();
        QElapsedTimer timer;
        timer.start();
        runEventLoop(2000);
        const double wall = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(wall);
        // For example, 0.02 CPU seconds over 2.0 s of wall time adds 1 %.
        cpuPercent += (cpuSeconds() - cpuStart) / wall * 100;
    }
    state.counters["cpu_percent"] = cpuPercent / double(state.iterations());
}

} // namespace

// A fixed, small number of iterations, because each one is a full session with the simulator.
BENCHMARK(BM_Download)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadOneSetting)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleForm)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Without a platform chosen by the caller, widgets are made offscreen, so no display is
    // needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Unless the environment sets it, OXA_BIN_DIR takes the value compiled in as a macro.
    if (qEnvironmentVariableIsEmpty("OXA_BIN_DIR"))
        qputenv("OXA_BIN_DIR", OXA_BIN_DIR);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
