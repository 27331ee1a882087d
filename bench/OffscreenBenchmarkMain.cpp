#include <QApplication>
#include <benchmark/benchmark.h>

// The entry point of the benchmarks that draw widgets: they draw on the
// offscreen platform, so no display is needed and none is disturbed.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
