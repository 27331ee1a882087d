// The channel tracking window over a long watch: a redraw of the charts with
// a day of samples a second against one with ten minutes, the thinning of a
// day for one chart to the window's slices, and the memory a day of samples
// takes.
#include "Stopwatch.h"
#include "TrackingPlot.h"
#include "TrackingRecord.h"
#include "TrackingView.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {
constexpr qint64 Start = 1700000000000;
const char* const Figures[][2] = {
    { "CH2", "RMS" }, { "CH2", "LEVEL" }, { "CH2", "L2RBITRATE" }, { "CH2", "R2LBITRATE" }, { "", "DISTANCE" },
};

// Every charted figure once a second for `seconds` seconds, as the modem
// would report them: small wanderings around a level.
template<typename Sink>
void feed(Sink& sink, int seconds)
{
    for (int s = 0; s < seconds; ++s) {
        int i = 0;
        for (const auto& figure : Figures)
            sink.addSample(figure[0], figure[1], Start + s * 1000LL, 100 * ++i + (s * 7919 % 23));
    }
}

struct RecordSink
{
    TrackingRecord record;
    void addSample(const char* channel, const char* figure, qint64 time, double value)
    {
        record.append(channel, figure, time, value);
    }
};

// The window with `seconds` of samples, charting the whole watch ("All").
class Watch
{
public:
    explicit Watch(int seconds)
        : image(QSize(1000, 800), QImage::Format_ARGB32_Premultiplied)
        , now(Start + (seconds - 1) * 1000LL)
    {
        view.resize(image.size());
        view.setTimeSpanMs(TrackingView::AllMs);
        feed(view, seconds);
        view.show();
    }
    // A redraw as the operator sees it: the charts take their samples and
    // the window is painted.
    void redraw()
    {
        view.refresh(now);
        QPainter painter(&image);
        view.render(&painter);
    }

private:
    TrackingView view;
    QImage image;
    const qint64 now;
};

// Seconds a redraw of ten minutes takes, the mean of a few after a first.
double tenMinutesSeconds()
{
    static double measured = 0;
    if (measured > 0)
        return measured;
    Watch watch(600);
    watch.redraw();
    constexpr int Redraws = 20;
    const Stopwatch loop;
    for (int i = 0; i < Redraws; ++i)
        watch.redraw();
    measured = loop.seconds() / Redraws;
    return measured;
}

// "x_ten_minutes": a redraw's time against that of ten minutes.
void BM_Redraw(benchmark::State& state)
{
    const int seconds = int(state.range(0));
    const double reference = tenMinutesSeconds();
    Watch watch(seconds);
    const Stopwatch loop;
    for (auto _ : state)
        watch.redraw();
    state.counters["samples"] = seconds * int(sizeof Figures / sizeof Figures[0]);
    state.counters["x_ten_minutes"] = loop.seconds() / (double(state.iterations()) * reference);
}
BENCHMARK(BM_Redraw)->Arg(600)->Arg(86400)->Unit(benchmark::kMillisecond);

// What one chart asks of its series per redraw, thinned to the window's
// slices.
void BM_VisibleDay(benchmark::State& state)
{
    SampleSeries series(TrackingRecord::DefaultCapacity);
    for (int s = 0; s < 86400; ++s)
        series.append(Start + s * 1000LL, s * 7919 % 23);
    for (auto _ : state)
        benchmark::DoNotOptimize(series.visible(Start, Start + 86399000.0, TrackingPlot::MaxBuckets));
}
BENCHMARK(BM_VisibleDay)->Unit(benchmark::kMicrosecond);

// Heap taken by a day of every figure; "bytes_per_sample" includes the
// slack of the growing arrays.
void BM_DayOfSamplesMemory(benchmark::State& state)
{
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        RecordSink sink;
        feed(sink, 86400);
        const size_t used = mallinfo2().uordblks - before;
        state.counters["MiB"] = double(used) / (1024 * 1024);
        state.counters["bytes_per_sample"] = double(used) / (86400.0 * (sizeof Figures / sizeof Figures[0]));
    }
}
BENCHMARK(BM_DayOfSamplesMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
