// Drawing cost of the USBL tracking plot: a full history against a bare plot
// of the same dots, one fix with a long track against one with a short track,
// the memory the kept fixes take, and the whole service under a flood of fixes.
#include "PaintCounter.h"
#include "USBLTracking.h"
#include "USBLTrackingPlot.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QWindow>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <qwt_plot_curve.h>

namespace {
const QSize PlotSize(600, 600);
const QPen HistoryPen(Qt::blue, 5, Qt::DashDotLine, Qt::RoundCap, Qt::BevelJoin);

// Somewhere on a 200 m square, the same for every run.
QPointF position(int i)
{
    return QPointF((i * 37) % 200 - 100, (i * 91) % 200 - 100);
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

void BM_RedrawFullHistory(benchmark::State& state)
{
    USBLTrackingPlot plot;
    if (!showPlot(plot)) {
        state.SkipWithError("the plot did not show");
        return;
    }
    plot.setHistory(10000);
    addFixes(plot, 0, 10000);
    for (auto _ : state) {
        plot.redraw();
        paint(plot);
    }
}
BENCHMARK(BM_RedrawFullHistory)->Unit(benchmark::kMillisecond);

void BM_BarePlotSameDots(benchmark::State& state)
{
    QwtPlot plot;
    if (!showPlot(plot)) {
        state.SkipWithError("the plot did not show");
        return;
    }
    plot.setAutoReplot(false);
    QVector<double> x, y;
    for (int i = 0; i < 10000; ++i) {
        x << position(i).x();
        y << position(i).y();
    }
    auto* curve = new QwtPlotCurve;
    curve->setStyle(QwtPlotCurve::Dots);
    curve->setPen(HistoryPen);
    curve->attach(&plot);
    for (auto _ : state) {
        curve->setRawSamples(x.constData(), y.constData(), x.size());
        plot.replot();
        paint(plot);
    }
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
