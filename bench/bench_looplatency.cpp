// Event-loop latency while a transport fails and is retried every second, as
// a service retries its link: the worst and mean gap of a 20 ms timer over a
// window longer than the SSH time-out, so that every kind of failure happens
// at least once. Peers on loopback and a pseudo-terminal only.
#include "AbstractConnection.h"
#include "FailingLink.h"
#include "LoopLatency.h"
#include "Retrier.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

namespace {
constexpr int WindowMs = 12000;

void BM_LoopLatencyWhileRetrying(benchmark::State& state)
{
    const auto kind = FailingLink::Kind(state.range(0));
    for (auto _ : state) {
        FailingLink failing;
        const QString problem = failing.start(kind);
        if (!problem.isEmpty()) {
            state.SkipWithError(qPrintable(problem));
            return;
        }
        Retrier retrier(failing.connection());
        retrier.start();
        const LoopLatency latency = LoopLatency::measure(WindowMs);
        state.counters["worst_gap_ms"] = double(latency.worstGapMs);
        state.counters["mean_gap_ms"] = latency.meanGapMs;
        state.counters["attempts"] = retrier.attempts();
        state.SetLabel(qPrintable(failing.connection().failureText()));
    }
}
BENCHMARK(BM_LoopLatencyWhileRetrying)
    ->ArgName("silent_ssh_peer")->Arg(FailingLink::SilentSshPeer)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopLatencyWhileRetrying)
    ->ArgName("refused_tcp")->Arg(FailingLink::RefusedTcp)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopLatencyWhileRetrying)
    ->ArgName("unanswered_tcp")->Arg(FailingLink::UnansweredTcp)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopLatencyWhileRetrying)
    ->ArgName("serial_device_gone")->Arg(FailingLink::VanishedSerial)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Every retry logs; the figures are the transports', not the log's.
    QLoggingCategory::setFilterRules("oxa.connection.debug=false");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
