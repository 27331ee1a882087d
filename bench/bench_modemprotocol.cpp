// Speed of the modem protocol core against a plain memcpy of the same bytes:
// the answer-line scanner, stuffing and destuffing, the data write that
// trims stuffed data to the modem's free space, and the cutting of
// command-mode text into answers. Each figure's "x_memcpy" is its time over
// that of a memcpy of the same buffer on the same machine, with the driver's
// trace off as it is by default.
#include "../tests/common/RecordingConnection.h"
#include "Stopwatch.h"

#include "BackEscSeqProcessor.h"
#include "Modem.h"
#include "ModemProtocol.h"
#include "PlusDestuffer.h"
#include "PlusStuffer.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>

namespace {
constexpr int KiB = 1024;
constexpr int MiB = 1024 * KiB;

// The trace is off unless asked for, and the driver's remaining debug lines
// go nowhere: the figures are about the work, not about the log.
struct QuietMessages
{
    QuietMessages()
    {
        QLoggingCategory::setFilterRules("oxa.modem.trace.debug=false");
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    }
} quietMessages;

// Seconds one memcpy of `bytes` bytes takes here, the best of a few rounds,
// measured once per size.
double memcpySeconds(qint64 bytes)
{
    static std::map<qint64, double> measured;
    const auto known = measured.find(bytes);
    if (known != measured.end())
        return known->second;
    const QByteArray from(int(bytes), 'm');
    QByteArray to(int(bytes), Qt::Uninitialized);
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        int copies = 0;
        const Stopwatch watch;
        do {
            std::memcpy(to.data(), from.constData(), size_t(bytes));
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
            ++copies;
        } while (watch.seconds() < 0.02);
        best = std::min(best, watch.seconds() / copies);
    }
    measured[bytes] = best;
    return best;
}

// "x_memcpy": the time of one iteration, `seconds` over all of them, against
// a memcpy of `bytes`.
void compareToMemcpy(benchmark::State& state, qint64 bytes, double seconds)
{
    state.counters["x_memcpy"] = seconds / (double(state.iterations()) * memcpySeconds(bytes));
}

// Random user data as the modem would deliver it: never three "+" in a row,
// and not ending in "+", which the scanner would hold for the next chunk.
QByteArray randomData(int size)
{
    QRandomGenerator random(42);
    QByteArray data(size, Qt::Uninitialized);
    for (char& c : data)
        c = char(random.bounded(256));
    for (int i = 2; i < size; ++i)
        if (data[i] == '+' && data[i - 1] == '+' && data[i - 2] == '+')
            data[i] = 'x';
    if (data.endsWith('+'))
        data[size - 1] = 'x';
    return data;
}

// Random data with a "?S" answer line after every KiB of it.
QByteArray dataWithStatusLines(int size)
{
    const QByteArray line = ModemProtocol::answerLine("?S", "ONLINE 3 1000 2000 3000");
    const QByteArray user = randomData(size);
    QByteArray data;
    for (int at = 0; at < size; at += KiB)
        data += user.mid(at, KiB) + line;
    return data;
}

void BM_Memcpy(benchmark::State& state)
{
    const QByteArray data = randomData(int(state.range(0)));
    QByteArray target(data.size(), Qt::Uninitialized);
    const Stopwatch loop;
    for (auto _ : state) {
        std::memcpy(target.data(), data.constData(), size_t(data.size()));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * data.size());
    compareToMemcpy(state, data.size(), loop.seconds());
}
BENCHMARK(BM_Memcpy)->Arg(16 * KiB)->Arg(64 * KiB)->Arg(MiB);

void BM_ProcessUserData(benchmark::State& state)
{
    const QByteArray data = randomData(int(state.range(0)));
    BackEscSeqProcessor processor(nullptr);
    const Stopwatch loop;
    for (auto _ : state) {
        QByteArray chunk = data;
        benchmark::DoNotOptimize(processor.process(chunk));
        benchmark::DoNotOptimize(chunk.constData());
    }
    state.SetBytesProcessed(state.iterations() * data.size());
    compareToMemcpy(state, data.size(), loop.seconds());
}
BENCHMARK(BM_ProcessUserData)->Arg(16 * KiB)->Arg(MiB);

void BM_ProcessWithStatusLines(benchmark::State& state)
{
    const QByteArray data = dataWithStatusLines(int(state.range(0)));
    BackEscSeqProcessor processor(nullptr);
    int freeSpaceReports = 0;
    QObject::connect(&processor, &BackEscSeqProcessor::bufferFreeSpaceAvailable,
                     [&](const QList<int>&) { ++freeSpaceReports; });
    const Stopwatch loop;
    for (auto _ : state) {
        QByteArray chunk = data;
        benchmark::DoNotOptimize(processor.process(chunk));
        benchmark::DoNotOptimize(chunk.constData());
    }
    if (freeSpaceReports != state.iterations() * (state.range(0) / KiB))
        state.SkipWithError("answer lines were lost");
    state.SetBytesProcessed(state.iterations() * data.size());
    compareToMemcpy(state, data.size(), loop.seconds());
}
BENCHMARK(BM_ProcessWithStatusLines)->Arg(16 * KiB)->Arg(MiB);

void BM_Stuff(benchmark::State& state)
{
    const QByteArray data = state.range(1) ? QByteArray(int(state.range(0)), '+') : randomData(int(state.range(0)));
    const Stopwatch loop;
    for (auto _ : state) {
        PlusStuffer stuffer;
        stuffer.append(data);
        benchmark::DoNotOptimize(stuffer.bytes().constData());
    }
    state.SetBytesProcessed(state.iterations() * data.size());
    compareToMemcpy(state, data.size(), loop.seconds());
}
// Random data at three sizes for linearity; only "+" as the worst case.
BENCHMARK(BM_Stuff)->Args({ 64 * KiB, 0 })->Args({ 256 * KiB, 0 })->Args({ MiB, 0 })->Args({ 64 * KiB, 1 });

void BM_Destuff(benchmark::State& state)
{
    PlusStuffer stuffer;
    stuffer.append(randomData(int(state.range(0))));
    const QByteArray stuffed = stuffer.bytes();
    const Stopwatch loop;
    for (auto _ : state) {
        PlusDestuffer destuffer;
        destuffer.append(stuffed);
        benchmark::DoNotOptimize(destuffer.bytes().constData());
    }
    state.SetBytesProcessed(state.iterations() * stuffed.size());
    compareToMemcpy(state, stuffed.size(), loop.seconds());
}
BENCHMARK(BM_Destuff)->Arg(64 * KiB)->Arg(256 * KiB)->Arg(MiB);

// 64 KiB of "+" into 64 KiB of free space: a third of the stuffed data
// does not fit and has to be trimmed off.
void BM_ModemWritePlus(benchmark::State& state)
{
    const int size = int(state.range(0));
    const QByteArray data(size, '+');
    RecordingConnection* connection = new RecordingConnection;
    Modem modem(connection);
    modem.open();
    connection->feed(ModemProtocol::answerLine("?AL", "1") + ModemProtocol::answerLine("?S", "A B 0"));
    // A drop report gives the room back and forgets what was sent.
    const QByteArray refill = ModemProtocol::answerLine("", "DROPCNT," + QByteArray::number(size));
    qint64 taken = 0;
    double writing = 0; // the refills are not the write's work
    for (auto _ : state) {
        state.PauseTiming();
        connection->writes.clear();
        connection->feed(refill);
        state.ResumeTiming();
        const Stopwatch write;
        taken = modem.write(data);
        writing += write.seconds();
    }
    if (taken != size / 3 * 2 + 1)
        state.SkipWithError("unexpected number of bytes taken");
    state.SetBytesProcessed(state.iterations() * size);
    compareToMemcpy(state, size, writing);
}
BENCHMARK(BM_ModemWritePlus)->Arg(64 * KiB);

// One chunk of many short command-mode answers, ended by a bare line feed
// (0) or by carriage return and line feed (1): cutting them into lines is
// one pass over the chunk, so the time per byte stays flat as the lines grow
// in number.
void BM_CommandAnswers(benchmark::State& state)
{
    const QByteArray lineEnd = state.range(1) ? ModemProtocol::CommandLineEnd : ModemProtocol::BareLineEnd;
    QByteArray chunk;
    for (int i = 0; i < state.range(0); ++i)
        chunk += "ANSWER " + QByteArray::number(i) + lineEnd;
    RecordingConnection* connection = new RecordingConnection;
    Modem modem(connection);
    modem.open();
    connection->feed(ModemProtocol::answerLine("?AL", "1"));
    modem.switchToCommandMode();
    connection->feed(ModemProtocol::OkAnswer);
    const Stopwatch loop;
    for (auto _ : state)
        connection->feed(chunk);
    state.SetBytesProcessed(state.iterations() * chunk.size());
    compareToMemcpy(state, chunk.size(), loop.seconds());
}
BENCHMARK(BM_CommandAnswers)->Args({ 1000, 0 })->Args({ 10000, 0 })->Args({ 10000, 1 });
} // namespace

BENCHMARK_MAIN();
