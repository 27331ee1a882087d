// The MQTT bridge under a stream of channel samples, 1,000 a second from one
// modem, to a real mosquitto on loopback: the CPU the bridge takes (both its
// threads, getrusage), the same messages published with mosquitto_pub as a
// reference, and the latency from the modem's signal to delivery by the
// broker to a subscriber in this process.
#include "BridgeSettings.h"
#include "ConnectionFactory.h"
#include "Modem.h"
#include "MqttBroker.h"
#include "MqttClient.h"
#include "StationBridge.h"
#include "Stopwatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <sys/resource.h>

namespace {
constexpr int SamplesPerSecond = 1000;
constexpr int TickMs = 10;
constexpr int WindowSeconds = 5;
// mosquitto_pub starts a process per message: fewer of them give the figure.
constexpr int ReferenceRuns = 200;

double cpuSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

BridgeSettings settingsFor(const MqttBroker& broker, const QString& station)
{
    BridgeSettings settings;
    settings.enabled = true;
    settings.port = broker.port();
    settings.station = station;
    settings.topicPrefix = "bench";
    settings.queueLimit = 100000;
    return settings;
}

// Runs the event loop, sleeping between events, until `done` or `ms` passed:
// a spinning wait would be counted as the bridge's CPU.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done() || clock.elapsed() >= ms)
            loop.quit();
    });
    check.start(10);
    if (!done())
        loop.exec();
    return done();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(size_t(p * double(values.size() - 1)));
}

struct StreamFigures
{
    int sent = 0;
    double seconds = 0;
    double cpu = 0;
    std::vector<double> latencies;
};

// Emits the modem's RMS signal SamplesPerSecond times a second for the
// window; with a listener, times each sample from its signal to delivery.
StreamFigures streamSamples(Modem& modem, MqttClient* listener)
{
    const int total = SamplesPerSecond * WindowSeconds;
    StreamFigures figures;
    std::vector<double> sentAt(size_t(total), 0);
    figures.latencies.reserve(size_t(total));
    QElapsedTimer clock;
    clock.start();
    QMetaObject::Connection delivery;
    if (listener) {
        delivery = QObject::connect(listener, &MqttClient::messageReceived, [&](const QString&, const QByteArray& payload, bool) {
            const int n = QJsonDocument::fromJson(payload).object().value("value").toInt(-1);
            if (n >= 0 && n < total)
                figures.latencies.push_back(double(clock.nsecsElapsed()) / 1e6 - sentAt[size_t(n)]);
        });
    }
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Samples due by now, so a late tick does not slow the stream.
        const int due = std::min(total, int(clock.elapsed() * SamplesPerSecond / 1000) + 1);
        for (; figures.sent < due; ++figures.sent) {
            sentAt[size_t(figures.sent)] = double(clock.nsecsElapsed()) / 1e6;
            emit modem.rmsAvailable("CH1", QString::number(figures.sent));
        }
    });
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const Stopwatch wall;
    ticker.start(TickMs);
    waitFor([&] { return figures.sent >= total; }, WindowSeconds * 3000);
    ticker.stop();
    if (listener)
        waitFor([&] { return figures.latencies.size() >= size_t(total); }, 5000);
    else
        waitFor([] { return false; }, 200); // the network thread sends the rest
    figures.seconds = wall.seconds();
    figures.cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    QObject::disconnect(delivery);
    return figures;
}

void BM_ChannelSamplesThroughBridge(benchmark::State& state)
{
    for (auto _ : state) {
        MqttBroker broker;
        const QString problem = broker.start();
        if (!problem.isEmpty()) {
            state.SkipWithError(qPrintable(problem));
            return;
        }
        Modem modem(ConnectionFactory::create("mock", "bench"));
        StationBridge bridge;
        MqttClient listener;
        QString error;
        if (!bridge.start(settingsFor(broker, "ship"), error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        bridge.attach(&modem, "m1", false);
        if (!waitFor([&] { return bridge.client()->isConnected(); }, 10000)) {
            state.SkipWithError("no broker connection");
            return;
        }
        // The bridge alone: nobody in this process listens.
        const StreamFigures alone = streamSamples(modem, nullptr);
        state.counters["samples"] = alone.sent;
        state.counters["cpu_percent_of_core"] = 100.0 * alone.cpu / alone.seconds;
        state.counters["cpu_us_per_message"] = 1e6 * alone.cpu / std::max(1, alone.sent);

        if (!listener.start(settingsFor(broker, "listener"), QString(), QByteArray(), error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        listener.subscribe("bench/ship/m1/channel", 0);
        waitFor([&] { return listener.isConnected(); }, 10000);
        waitFor([] { return false; }, 300); // the subscription settles
        const StreamFigures timed = streamSamples(modem, &listener);
        state.counters["delivered"] = double(timed.latencies.size());
        state.counters["latency_median_ms"] = percentile(timed.latencies, 0.5);
        state.counters["latency_p99_ms"] = percentile(timed.latencies, 0.99);
        state.counters["dropped"] = double(bridge.client()->dropped());

        // The reference: the same message, one mosquitto_pub per message.
        const QByteArray payload
            = R"({"channel":"CH1","figure":"rms","time":"2026-12-13T08:00:00.000Z","unit":"dB","value":1})";
        const double childBefore = cpuSeconds(RUSAGE_CHILDREN);
        for (int i = 0; i < ReferenceRuns; ++i) {
            QProcess pub;
            pub.start("mosquitto_pub", { "-h", "127.0.0.1", "-p", QString::number(broker.port()), "-t",
                                         "bench/reference", "-m", QString::fromLatin1(payload) });
            if (!pub.waitForFinished(10000) || pub.exitCode() != 0) {
                state.SkipWithError("mosquitto_pub failed");
                return;
            }
        }
        const double referencePerMessage = (cpuSeconds(RUSAGE_CHILDREN) - childBefore) / ReferenceRuns;
        state.counters["mosquitto_pub_cpu_us_per_message"] = 1e6 * referencePerMessage;
        state.counters["bridge_to_mosquitto_pub_cpu_ratio"]
            = (alone.cpu / std::max(1, alone.sent)) / referencePerMessage;
    }
}
BENCHMARK(BM_ChannelSamplesThroughBridge)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules("oxa.*.debug=false");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
