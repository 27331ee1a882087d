// The data terminal's received view as the data comes in: one chunk appended
// and shown, for text with line ends and for data without any, with the view
// already holding some hundred kilobytes. The two should cost about the same:
// a view that is one endless line must not get slower with every chunk.
#include "ReceivedView.h"

#include <QApplication>
#include <QDateTime>

#include <benchmark/benchmark.h>

namespace {
constexpr int ChunkSize = 256;

QByteArray chunk(bool lineEnds)
{
    QByteArray bytes(ChunkSize, 'a');
    for (int i = 0; i < bytes.size(); i += 7)
        bytes[i] = ' ';
    if (lineEnds)
        bytes[ChunkSize - 56] = '\n';
    return bytes;
}

void BM_AppendChunk(benchmark::State& state)
{
    const QByteArray bytes = chunk(state.range(0) != 0);
    ReceivedView view;
    view.resize(800, 400);
    view.show();
    const QDateTime now = QDateTime::currentDateTime();
    // Filled to just under the point where the view drops its oldest quarter.
    while (view.keptBytes() + ChunkSize < ReceivedView::DefaultLimit - 64 * ChunkSize)
        view.append(bytes, now);
    for (auto _ : state) {
        view.append(bytes, now);
        QApplication::processEvents();
        state.PauseTiming();
        if (view.keptBytes() + ChunkSize >= ReceivedView::DefaultLimit)
            view.clearData();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * ChunkSize);
}
BENCHMARK(BM_AppendChunk)->ArgName("lineEnds")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
} // namespace
