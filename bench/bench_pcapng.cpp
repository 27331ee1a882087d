// Speed of link recordings: encoding chunks into blocks as the recorder does
// for every chunk of a link, and reading a recording back with its bytes (as
// playback does) and without them (as an index of a long file is built).
#include "PcapngBlocks.h"
#include "PcapngReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr qint64 start = 1765619999123456;

void BM_EncodeChunk(benchmark::State& state)
{
    const QByteArray chunk(int(state.range(0)), 'x');
    qint64 time = start;
    for (auto _ : state) {
        QByteArray blocks = PcapngBlocks::packetBlocks(++time, PcapngBlocks::Direction::Received, chunk);
        benchmark::DoNotOptimize(blocks.data());
    }
    state.SetBytesProcessed(state.iterations() * chunk.size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeChunk)->Arg(16)->Arg(1024)->Arg(65535);

// A recording of 64 MiB in chunks of the given size, both directions.
class Recording
{
public:
    explicit Recording(int chunkSize)
    {
        path = dir.filePath("link.pcapng");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(PcapngBlocks::sectionHeader("bench") + PcapngBlocks::interfaceBlock("tcp", "bench"));
        const QByteArray chunk(chunkSize, '+');
        for (qint64 written = 0, time = start; written < 64 * 1024 * 1024; written += chunkSize, ++time) {
            const auto direction = time % 2 ? PcapngBlocks::Direction::Sent : PcapngBlocks::Direction::Received;
            file.write(PcapngBlocks::packetBlocks(time, direction, chunk));
        }
    }
    QString path;

private:
    QTemporaryDir dir;
};

void BM_ReadRecording(benchmark::State& state)
{
    const Recording recording(int(state.range(0)));
    const bool withData = state.range(1);
    qint64 records = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        PcapngReader reader(recording.path);
        if (reader.open() != PcapngReader::Status::Ok) {
            state.SkipWithError("cannot open the recording");
            return;
        }
        PcapngReader::Record record;
        while (reader.next(record, withData) == PcapngReader::Status::Ok) {
            ++records;
            bytes += record.length;
        }
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(records);
}
BENCHMARK(BM_ReadRecording)
    ->ArgNames({ "chunk", "data" })
    ->Args({ 64, 1 })
    ->Args({ 64, 0 })
    ->Args({ 4096, 1 })
    ->Args({ 4096, 0 })
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
