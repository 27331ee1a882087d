// Drawing cost of the USBL tracking plot: a full history against a bare plot
// of the same dots, one fix with a long track against one with a short track,
// the memory the kept fixes take, and the whole service under a flood of fixes.
#include "PaintCounter.h"
#include "Stopwatch.h"
#include "USBLTracking.h"
#include "USBLTrackingPlot.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QWindow>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <qwt_plot_curve.h>

#include <cmath>

namespace {
const QSize PlotSize(600, 600);
const QPen HistoryPen(Qt::blue, 5, Qt::DashDotLine, Qt::RoundCap, Qt::BevelJoin);

// A track on a 200 m square, the same for every run: a spiral growing
// outwards, so that no two fixes share a position (fixes repeating a few
// positions would draw a fraction of the real cost).
QPointF position(int i)
{
    const double turn = i * 0.013;
    const double radius = 5.0 + 95.0 * (i % 100000) / 100000.0;
    return QPointF(radius * std::cos(turn), radius * std::sin(turn));
}

void addFixes(USBLTrackingPlot& plot, int from, int count)
{
    for (int i = from; i < from + count; ++i) {
        const QPointF p = position(i);
        plot.addPoint(p.x(), p.y(), -20);
    }
}

// Shown and laid out, so that painting the canvas really draws.
bool showPlot(QwtPlot& plot)
{
    plot.resize(PlotSize);
    plot.show();
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired() && !(plot.windowHandle() && plot.windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    return plot.canvas()->width() > 400 && plot.canvas()->height() > 400;
}

// Replotting only schedules a paint; this draws it now, as the event loop would.
void paint(QwtPlot& plot)
{
    plot.canvas()->repaint();
}

// Seconds a bare plot takes to replot and paint `points` fixes as dots,
// with the history's pen: the floor for any plot of them.
double barePlotSeconds(int points);

// "x_bare_plot": the time of one iteration, `seconds` over all of them,
// against the bare plot of `points` fixes.
void compareToBarePlot(benchmark::State& state, int points, double seconds)
{
    state.counters["x_bare_plot"] = seconds / (double(state.iterations()) * barePlotSeconds(points));
}

void BM_RedrawFullHistory(benchmark::State& state)
{
    USBLTrackingPlot plot;
    if (!showPlot(plot)) {
        state.SkipWithError("the plot did not show");
        return;
    }
    plot.setHistory(10000);
    addFixes(plot, 0, 10000);
    const Stopwatch loop;
    for (auto _ : state) {
        plot.redraw();
        paint(plot);
    }
    compareToBarePlot(state, 10000, loop.seconds());
}
BENCHMARK(BM_RedrawFullHistory)->Unit(benchmark::kMillisecond);

// The same fixes as dots of one curve of a plain plot.
class BarePlot
{
public:
    explicit BarePlot(int points)
    {
        plot.setAutoReplot(false);
        for (int i = 0; i < points; ++i) {
            x << position(i).x();
            y << position(i).y();
        }
        curve = new QwtPlotCurve;
        curve->setStyle(QwtPlotCurve::Dots);
        curve->setPen(HistoryPen);
        curve->attach(&plot);
    }
    bool show() { return showPlot(plot); }
    void redraw()
    {
        curve->setRawSamples(x.constData(), y.constData(), x.size());
        plot.replot();
        paint(plot);
    }

private:
    QwtPlot plot;
    QVector<double> x, y;
    QwtPlotCurve* curve;
};

double barePlotSeconds(int points)
{
    BarePlot bare(points);
    if (!bare.show())
        return 0;
    bare.redraw(); // the first draw sets up caches
    constexpr int Redraws = 10;
    const Stopwatch loop;
    for (int i = 0; i < Redraws; ++i)
        bare.redraw();
    return loop.seconds() / Redraws;
}

void BM_BarePlotSameDots(benchmark::State& state)
{
    BarePlot bare(10000);
    if (!bare.show()) {
        state.SkipWithError("the plot did not show");
        return;
    }
    for (auto _ : state)
        bare.redraw();
}
BENCHMARK(BM_BarePlotSameDots)->Unit(benchmark::kMillisecond);

// One fix (addPoint + redraw, drawn) with history 50 after `range(0)` fixes.
void BM_OneFixAfter(benchmark::State& state)
{
    USBLTrackingPlot plot;
    if (!showPlot(plot)) {
        state.SkipWithError("the plot did not show");
        return;
    }
    plot.setHistory(50);
    const int kept = int(state.range(0));
    addFixes(plot, 0, kept);
    int next = kept;
    for (auto _ : state) {
        addFixes(plot, next++, 1);
        plot.redraw();
        paint(plot);
    }
}
BENCHMARK(BM_OneFixAfter)->Arg(100)->Arg(100000)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The service as the modem floods it: `range(0)` fixes arrive per turn of
// the event loop (one per read of the link, or many in one chunk), with the
// history at its longest. Reports fixes handled and pictures drawn per second.
void BM_FixFlood(benchmark::State& state)
{
    USBLTracking service;
    service.resize(PlotSize + QSize(100, 200));
    service.show();
    auto* plot = service.findChild<USBLTrackingPlot*>("usblTrackingPlot");
    if (!plot || !showPlot(*plot)) {
        state.SkipWithError("the plot did not show");
        return;
    }
    plot->setHistory(10000);
    PaintCounter paints;
    plot->canvas()->installEventFilter(&paints);
    const int perTurn = int(state.range(0));
    int key = 0;
    for (auto _ : state) {
        for (int i = 0; i < perTurn; ++i) {
            const QPointF p = position(++key);
            service.usblAvailableSlot(key, 1, p.x(), p.y(), -20);
        }
        QCoreApplication::processEvents();
    }
    state.counters["fixes/s"] = benchmark::Counter(double(key), benchmark::Counter::kIsRate);
    state.counters["redraws/s"] = benchmark::Counter(double(paints.count), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FixFlood)->Arg(1)->Arg(100)->MinTime(3)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_MemoryPer100000Fixes(benchmark::State& state)
{
    for (auto _ : state) {
        USBLTrackingPlot plot;
        const size_t before = mallinfo2().uordblks;
        addFixes(plot, 0, 100000);
        const size_t after = mallinfo2().uordblks;
        state.counters["bytes"] = double(after - before);
    }
}
BENCHMARK(BM_MemoryPer100000Fixes)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules("oxa.posplot.debug=false");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
