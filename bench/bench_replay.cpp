// Replaying recordings as fast as they go, through the replay link and the
// driver, as a service window would:
// - an hour of a 2 kbit/s session with a status poll every second: the time,
//   and "x_tshark", that time over tshark's reading of the same file
//   (tshark -r FILE -T fields -e frame.len);
// - a 1 GB recording: the throughput and the peak resident memory after 10 %
//   and after 100 % of it (getrusage), which must stay flat: the file is
//   streamed, never held.
#include "Stopwatch.h"

#include "Modem.h"
#include "ModemProtocol.h"
#include "PcapngBlocks.h"
#include "ReplayConnection.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {
constexpr qint64 Second = 1000000; // µs
constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 Start = 1765619999000000;

using Direction = PcapngBlocks::Direction;

struct QuietMessages
{
    QuietMessages()
    {
        QLoggingCategory::setFilterRules("oxa.*.debug=false");
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    }
} quietMessages;

// Writes a recording block by block, so a file of gigabytes needs no memory.
class RecordingFile
{
public:
    explicit RecordingFile(const QString& path)
        : file(path)
    {
        file.open(QIODevice::WriteOnly);
        file.write(PcapngBlocks::sectionHeader("bench")
                   + PcapngBlocks::interfaceBlock("tcp 127.0.0.1:9200", "TCP client to 127.0.0.1:9200"));
        // The driver's set-up answered, so what follows is user data.
        received(0, ModemProtocol::answerLine("?AL", "1") + ModemProtocol::answerLine("?S", "ONLINE STABLE 1000"));
    }
    void received(qint64 us, const QByteArray& bytes)
    {
        file.write(PcapngBlocks::packetBlocks(Start + us, Direction::Received, bytes));
    }
    void sent(qint64 us, const QByteArray& bytes) { file.write(PcapngBlocks::packetBlocks(Start + us, Direction::Sent, bytes)); }
    qint64 size() const { return file.size(); }

private:
    QFile file;
};

qint64 peakRssKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Plays `path` at the fastest pace into a driver; `progress` hears the user
// bytes delivered so far. The seconds it took.
template <typename Progress>
double replayAtMax(const QString& path, Progress progress)
{
    auto* link = new ReplayConnection(path);
    link->setSpeed(ReplayClock::maxSpeed);
    Modem modem(link);
    qint64 delivered = 0;
    QObject::connect(&modem, &Modem::readyRead, [&] {
        delivered += modem.readAll().size();
        progress(delivered);
    });
    QEventLoop loop;
    QObject::connect(link, &AbstractConnection::eof, &loop, &QEventLoop::quit);
    const Stopwatch watch;
    modem.open();
    if (!link->isFinished())
        loop.exec();
    return watch.seconds();
}

void BM_ReplayHourAtMax(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("hour.pcapng");
    {
        RecordingFile file(path);
        const QByteArray quarter(62, 'd'); // 2 kbit/s in four pieces a second
        for (qint64 s = 1; s <= 3600; ++s) {
            file.sent(s * Second, "+++ATT?S\n");
            file.received(s * Second + 80000, ModemProtocol::answerLine("?S", "ONLINE STABLE 1000"));
            for (int q = 0; q < 4; ++q)
                file.received(s * Second + q * 250000 + 1000, quarter);
        }
    }
    double seconds = 0;
    for (auto _ : state)
        seconds += replayAtMax(path, [](qint64) {});
    const Stopwatch tsharkWatch;
    QProcess tshark;
    tshark.setStandardOutputFile(QProcess::nullDevice());
    tshark.start("tshark", { "-r", path, "-T", "fields", "-e", "frame.len" });
    if (!tshark.waitForFinished(600000) || tshark.exitCode() != 0) {
        state.SkipWithError("tshark did not read the file");
        return;
    }
    state.counters["x_tshark"] = seconds / double(state.iterations()) / tsharkWatch.seconds();
    state.counters["file_MiB"] = double(QFileInfo(path).size()) / MiB;
}
BENCHMARK(BM_ReplayHourAtMax)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReplayGigabyteRss(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("huge.pcapng");
    qint64 userBytes = 0;
    {
        RecordingFile file(path);
        QByteArray chunk(PcapngBlocks::maxChunk, 'u');
        for (qint64 i = 0; file.size() < 1024 * MiB; ++i) {
            file.received(i * 1000, chunk);
            userBytes += chunk.size();
        }
    }
    double seconds = 0;
    qint64 atTenth = 0;
    for (auto _ : state) {
        seconds += replayAtMax(path, [&](qint64 delivered) {
            if (atTenth == 0 && delivered >= userBytes / 10)
                atTenth = peakRssKiB();
        });
    }
    state.counters["rss_at_10pct_MiB"] = double(atTenth) / 1024;
    state.counters["rss_at_100pct_MiB"] = double(peakRssKiB()) / 1024;
    state.counters["MiB_per_s"] = double(userBytes) / MiB / (seconds / double(state.iterations()));
}
BENCHMARK(BM_ReplayGigabyteRss)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
