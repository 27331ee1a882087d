// What recording a link costs the program: user data from one driver to the
// other through modemsim at its highest bit rate, the process's CPU time
// (every thread, the recorder's writer too) measured once without and once
// with a recorder on both links, and their ratio; beside it the same ratio for
// the link's own thread alone, which the recorder must not slow down.
#include "SimulatorProcess.h"

#include "ConnectionFactory.h"
#include "LinkRecorder.h"
#include "MockConnection.h"
#include "Modem.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>
#include <sys/resource.h>

namespace {
constexpr int WaitMs = 120000;

struct QuietMessages
{
    QuietMessages() { qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}); }
} quietMessages;

double seconds(const rusage& usage)
{
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The whole process: the driver, the recorder and its writer thread.
double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage);
}

// The calling thread only: the driver's and the recorder's work on the link's
// thread, without the writer thread's file writes.
double threadCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return seconds(usage);
}

struct Cost
{
    double process = -1;
    double driverThread = -1;
};

// One transfer of `size` bytes from node 1 to node 2; the CPU seconds it
// took, or -1 when it did not go across.
Cost transfer(const QString& folder, int size, bool record)
{
    SimulatorProcess sim({ "--bitrate", "100000000", "--state", folder + "/state.ini" });
    if (!sim.start())
        return {};
    Modem from(ConnectionFactory::create("tcp", sim.tcpAddress(1)));
    Modem to(ConnectionFactory::create("tcp", sim.tcpAddress(2)));
    std::unique_ptr<LinkRecorder> fromRecorder;
    std::unique_ptr<LinkRecorder> toRecorder;
    if (record) {
        LinkRecorder::Options options;
        options.folder = folder + "/recordings";
        fromRecorder.reset(new LinkRecorder(from.connection(), options));
        toRecorder.reset(new LinkRecorder(to.connection(), options));
    }
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char(i * 31 + i / 256);
    qint64 received = 0;
    QObject::connect(&to, &Modem::readyRead, [&] { received += to.readAll().size(); });
    int offset = 0;
    // The rest without copying it, so that the figure is the driver's.
    const auto writeMore = [&] {
        if (offset < size)
            offset += int(qMax<qint64>(0, from.write(QByteArray::fromRawData(data.constData() + offset, size - offset))));
    };
    QObject::connect(&from, &Modem::bufferFreeSpaceAvailable, writeMore);
    QObject::connect(&from, &Modem::switchedToDataMode, writeMore);

    const double before = cpuSeconds();
    const double threadBefore = threadCpuSeconds();
    from.open();
    to.open();
    if (!QTest::qWaitFor([&] { return received >= size; }, WaitMs))
        return {};
    from.close();
    to.close();
    fromRecorder.reset();
    toRecorder.reset();
    return { cpuSeconds() - before, threadCpuSeconds() - threadBefore };
}

void BM_RecordingCost(benchmark::State& state)
{
    const int size = int(state.range(0));
    QTemporaryDir dir;
    {
        // A large transmit buffer, so that the link and not the free-space
        // reports set the pace.
        QSettings simState(dir.filePath("state.ini"), QSettings::IniFormat);
        simState.setValue("node1/ZL", 65535);
        simState.setValue("node2/ZL", 65535);
    }
    for (auto _ : state) {
        const Cost plain = transfer(dir.path(), size, false);
        const Cost recorded = transfer(dir.path(), size, true);
        if (plain.process <= 0 || recorded.process <= 0) {
            state.SkipWithError("the data did not go across modemsim");
            return;
        }
        state.counters["cpu_plain_s"] = plain.process;
        state.counters["cpu_recorded_s"] = recorded.process;
        state.counters["ratio"] = recorded.process / plain.process;
        state.counters["driver_thread_ratio"] = recorded.driverThread / plain.driverThread;
    }
}
BENCHMARK(BM_RecordingCost)->Arg(4 * 1024 * 1024)->Iterations(1)->Unit(benchmark::kSecond);

// The recorder alone, without the noise of the simulator: chunks of the
// given size through a mock link, CPU time per recorded MiB. The total stays
// below the recorder's backlog limit, which a burst faster than any modem
// would otherwise reach.
void BM_RecorderAlone(benchmark::State& state)
{
    const QByteArray chunk(int(state.range(0)), 'x');
    constexpr qint64 total = LinkRecorder::maxBacklog / 2;
    QTemporaryDir dir;
    for (auto _ : state) {
        MockConnection link("bench");
        link.setWriteLimit(int(chunk.size()));
        link.open();
        const double before = cpuSeconds();
        {
            LinkRecorder::Options options;
            options.folder = dir.path();
            LinkRecorder recorder(&link, options);
            for (qint64 done = 0; done < total; done += chunk.size())
                link.write(chunk);
            if (!recorder.isRecording()) {
                state.SkipWithError("the recording stopped");
                return;
            }
        }
        state.counters["cpu_ms_per_MiB"] = (cpuSeconds() - before) * 1000 / (total >> 20);
    }
}
BENCHMARK(BM_RecorderAlone)->Arg(64)->Arg(1024)->Arg(16384)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("OXA_BIN_DIR"))
        qputenv("OXA_BIN_DIR", OXA_BIN_DIR);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
