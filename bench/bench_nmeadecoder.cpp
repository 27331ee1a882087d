// Speed of reading the ship's sensors: sentences cut from a byte stream and
// decoded into the vessel's state, for good sentences and for a peer sending
// nothing but junk (10 KB lines, binary data). Sensors send tens of sentences
// a second; the figures show how far from any load that is, and that junk
// costs no more than good data.
#include "NmeaDecoder.h"
#include "NmeaLineBuffer.h"
#include "NmeaSentence.h"

#include <QLoggingCategory>

#include <benchmark/benchmark.h>

namespace {
QByteArray goodStream()
{
    return NmeaSentence::compose("GPGGA,123519.00,4807.038123,N,01131.000456,E,1,08,0.9,545.4,M,46.9,M,,")
        + NmeaSentence::compose("GPRMC,123519.00,A,4807.038123,N,01131.000456,E,5.2,54.7,131226,,,A")
        + NmeaSentence::compose("HEHDT,274.07,T") + NmeaSentence::compose("YXXDR,A,-1.5,D,PTCH,A,2.5,D,ROLL");
}

QByteArray junkStream()
{
    QByteArray junk;
    for (int i = 0; i < 10 * 1024; ++i) {
        const char c = char((i * 131 + 7) % 251 + 1);
        junk += c == '\n' ? 'x' : c;
    }
    return junk + "\n";
}

void decodeStream(benchmark::State& state, const QByteArray& bytes)
{
    NmeaLineBuffer buffer;
    NmeaDecoder decoder;
    VesselState vessel;
    qint64 lines = 0;
    for (auto _ : state) {
        for (const QByteArray& line : buffer.append(bytes)) {
            benchmark::DoNotOptimize(decoder.decode(line, vessel, 0));
            ++lines;
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["lines/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
}

void BM_GoodSentences(benchmark::State& state)
{
    decodeStream(state, goodStream());
}

void BM_JunkLines(benchmark::State& state)
{
    decodeStream(state, junkStream());
}
} // namespace

BENCHMARK(BM_GoodSentences);
BENCHMARK(BM_JunkLines);

int main(int argc, char** argv)
{
    // The decoder says nothing itself, but the figures are about the work only.
    QLoggingCategory::setFilterRules("oxa.*.debug=false");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
