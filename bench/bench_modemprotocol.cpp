// Speed of the modem protocol core against a plain memcpy of the same bytes:
// the answer-line scanner, stuffing and destuffing, the data write that
// trims stuffed data to the modem's free space, and the cutting of
// command-mode text into answers.
#include "../tests/common/RecordingConnection.h"

#include "BackEscSeqProcessor.h"
#include "Modem.h"
#include "ModemProtocol.h"
#include "PlusDestuffer.h"
#include "PlusStuffer.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {
constexpr int KiB = 1024;
constexpr int MiB = 1024 * KiB;

// Scanner and driver write a debug line per answer and per write; the
// figures are about the work, not about the log.
struct QuietMessages
{
    QuietMessages() { qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}); }
} quietMessages;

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
    for (auto _ : state) {
        std::memcpy(target.data(), data.constData(), size_t(data.size()));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_Memcpy)->Arg(16 * KiB)->Arg(64 * KiB)->Arg(MiB);

void BM_ProcessUserData(benchmark::State& state)
{
    const QByteArray data = randomData(int(state.range(0)));
    BackEscSeqProcessor processor(nullptr);
    for (auto _ : state) {
        QByteArray chunk = data;
        benchmark::DoNotOptimize(processor.process(chunk));
        benchmark::DoNotOptimize(chunk.constData());
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_ProcessUserData)->Arg(16 * KiB)->Arg(MiB);

void BM_ProcessWithStatusLines(benchmark::State& state)
{
    const QByteArray data = dataWithStatusLines(int(state.range(0)));
    BackEscSeqProcessor processor(nullptr);
    int freeSpaceReports = 0;
    QObject::connect(&processor, &BackEscSeqProcessor::bufferFreeSpaceAvailable,
                     [&](const QList<int>&) { ++freeSpaceReports; });
    for (auto _ : state) {
        QByteArray chunk = data;
        benchmark::DoNotOptimize(processor.process(chunk));
        benchmark::DoNotOptimize(chunk.constData());
    }
    if (freeSpaceReports != state.iterations() * (state.range(0) / KiB))
        state.SkipWithError("answer lines were lost");
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_ProcessWithStatusLines)->Arg(16 * KiB)->Arg(MiB);

void BM_Stuff(benchmark::State& state)
{
    const QByteArray data = state.range(1) ? QByteArray(int(state.range(0)), '+') : randomData(int(state.range(0)));
    for (auto _ : state) {
        PlusStuffer stuffer;
        stuffer.append(data);
        benchmark::DoNotOptimize(stuffer.bytes().constData());
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
// Random data at three sizes for linearity; only "+" as the worst case.
BENCHMARK(BM_Stuff)->Args({ 64 * KiB, 0 })->Args({ 256 * KiB, 0 })->Args({ MiB, 0 })->Args({ 64 * KiB, 1 });

void BM_Destuff(benchmark::State& state)
{
    PlusStuffer stuffer;
    stuffer.append(randomData(int(state.range(0))));
    const QByteArray stuffed = stuffer.bytes();
    for (auto _ : state) {
        PlusDestuffer destuffer;
        destuffer.append(stuffed);
        benchmark::DoNotOptimize(destuffer.bytes().constData());
    }
    state.SetBytesProcessed(state.iterations() * stuffed.size());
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
    for (auto _ : state) {
        state.PauseTiming();
        connection->writes.clear();
        connection->feed(refill);
        state.ResumeTiming();
        taken = modem.write(data);
    }
    if (taken != size / 3 * 2 + 1)
        state.SkipWithError("unexpected number of bytes taken");
    state.SetBytesProcessed(state.iterations() * size);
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
    for (auto _ : state)
        connection->feed(chunk);
    state.SetBytesProcessed(state.iterations() * chunk.size());
}
BENCHMARK(BM_CommandAnswers)->Args({ 1000, 0 })->Args({ 10000, 0 })->Args({ 10000, 1 });
} // namespace

BENCHMARK_MAIN();
