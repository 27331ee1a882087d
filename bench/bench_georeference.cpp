// Cost of georeferencing: fixes per second through the transform against
// merely copying a fix, and the USBL window taking a fix and drawing itself
// at a history of 10,000 with georeferencing on (plot or north-up view)
// against off.
#include "GeoTrackPlot.h"
#include "GeoreferencePanel.h"
#include "GeoreferenceSetup.h"
#include "Georeferencer.h"
#include "NmeaSentence.h"
#include "SensorSource.h"
#include "Stopwatch.h"
#include "USBLTracking.h"
#include "USBLTrackingPlot.h"
#include "VesselSensors.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QSettings>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {
// The history size set in the window's combo box, and the number of fixes it is filled with before
// timing starts.
constexpr int History = 10000;
const QSize WindowSize(700, 1000);

// Fixes wind outwards in a spiral: 0.013 rad more per fix, with the radius growing from 5 by
// 95/100000 per index, and a depth cycling from -20 to -26. Fix 100, for example, has turn 1.3,
// radius 5.095 and z -22.
UsblFix fixNumber(int i)
{
    const double turn = i * 0.013;
    const double radius = 5.0 + 95.0 * (i % 100000) / 100000.0;
    return { radius * std::cos(turn), radius * std::sin(turn), -20.0 - i % 7, false };
}

VesselState pitchingVessel()
{
    // Every timestamp is zero.
    VesselState vessel;
    vessel.latitude = 59.9;
    vessel.longitude = 10.7;
    vessel.heading = 123.4;
    vessel.pitch = 2.5;
    vessel.roll = -4;
    vessel.positionAt = vessel.headingAt = vessel.attitudeAt = 0;
    return vessel;
}

// The baseline: only the making of a fix, which BM_Georeference also pays before its transform.
void BM_CopyFix(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        UsblFix copy = fixNumber(i++ % 1000);
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyFix);

void BM_Georeference(benchmark::State& state)
{
    // Lever arm and mount angles are non-zero on every axis.
    GeoreferenceSettings settings;
    settings.leverForward = -3.2;
    settings.leverStarboard = 1.1;
    settings.leverDown = 4.5;
    settings.mountYaw = 1.5;
    settings.mountPitch = -0.5;
    settings.mountRoll = 0.25;
    const Georeferencer georeferencer(settings);
    const VesselState vessel = pitchingVessel();
    int i = 0;
    for (auto _ : state) {
        GeoFix fix = georeferencer.georeference(fixNumber(i++ % 1000), vessel, 0);
        benchmark::DoNotOptimize(fix);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Georeference);

// On switches the georeference panel on; NorthUp also checks its north-up box, and takeFix then
// redraws the GeoTrackPlot instead of the USBLTrackingPlot.
enum Mode { Off, On, NorthUp };

// The USBL window at full history, its vessel's sensors on loopback.
class Window
{
public:
    explicit Window(Mode mode)
        : mode(mode)
    {
        // Settings go to a fresh temporary INI directory and are cleared first, so the user's own
        // settings neither shape the run nor get changed by it. They are written and synced before
        // the window is made.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        QSettings settings;
        settings.clear();
        QUdpSocket probe;
        // Port 0 lets the system pick a free loopback port; the probe is closed again so that the
        // sensor source configured with it can use it.
        probe.bind(QHostAddress::LocalHost, 0);
        SensorSource source;
        source.kind = SensorSource::NmeaUdp;
        source.port = probe.localPort();
        probe.close();
        source.save(settings);
        GeoreferenceSetup setup;
        // The whole run long, the sensors' last word counts as current.
        setup.transform.staleMs = 600000;
        setup.save(settings);
        settings.sync();

        window.reset(new USBLTracking);
        window->findChild<QComboBox*>("historyComboBox")->setCurrentText(QString::number(History));
        if (mode != Off) {
            GeoreferencePanel* panel = window->findChild<GeoreferencePanel*>();
            panel->setOn(true);
            panel->findChild<QCheckBox*>("northUpCheckBox")->setChecked(mode == NorthUp);
            // Position, heading and attitude are sent again every 20 ms until the sensors report
            // an attitude no older than 1000 ms, or until 5 s have passed.
            const QByteArray sentences
                = NmeaSentence::compose("GPGGA,081542.00,5954.00000,N,01042.00000,E,1,08,0.9,10.0,M,,M,,")
                + NmeaSentence::compose("HEHDT,90.0,T") + NmeaSentence::compose("IIXDR,A,1.0,D,PTCH,A,-2.0,D,ROLL");
            QUdpSocket sender;
            QDeadlineTimer deadline(5000);
            const VesselSensors* sensors = panel->sensors();
            while (!deadline.hasExpired() && !sensors->state().hasAttitude(sensors->nowMs(), 1000)) {
                sender.writeDatagram(sentences, QHostAddress::LocalHost, source.port);
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
        }
        window->resize(WindowSize);
        window->show();
        // Up to 5 s for the offscreen window to be exposed, so that later repaints really draw.
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired() && !(window->windowHandle() && window->windowHandle()->isExposed()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
        // With georeferencing on, each of these fixes should also reach the track plot, which
        // ready() counts.
        for (int i = 0; i < History; ++i)
            takeFix();
    }

    // Made when the georeferenced fixes came through.
    bool ready() const
    {
        const GeoreferencePanel* panel = window->findChild<GeoreferencePanel*>();
        // With georeferencing off, a visible window is enough.
        return window->isVisible() && (mode == Off || panel->trackPlot()->fixCount() == History);
    }

    // A new fix, and the window drawn with it at once.
    void takeFix()
    {
        const UsblFix fix = fixNumber(key);
        // The fix is made from the key before it is incremented, so fix k goes out with key k+1.
        window->usblAvailableSlot(++key, 2, fix.x, fix.y, fix.z);
        if (mode == NorthUp)
            window->findChild<GeoTrackPlot*>()->redraw();
        else
            window->findChild<USBLTrackingPlot*>()->redraw();
    }

    // repaint() draws at once rather than scheduling an update, so the time spent drawing lands
    // inside the timed loop.
    void draw() { window->repaint(); }

private:
    const Mode mode;
    QTemporaryDir settingsDir;
    QScopedPointer<USBLTracking> window;
    int key = 0;
};

double offSeconds()
{
    // Measured once and kept: a window with georeferencing off takes and draws 50 fixes, and the
    // mean is the reference for every mode.
    static double seconds = 0;
    if (seconds > 0)
        return seconds;
    Window off(Off);
    constexpr int Fixes = 50;
    const Stopwatch loop;
    for (int i = 0; i < Fixes; ++i) {
        off.takeFix();
        off.draw();
    }
    seconds = loop.seconds() / Fixes;
    return seconds;
}

// "x_off": one fix taken and drawn, against the same with georeferencing off.
void BM_WindowFix(benchmark::State& state)
{
    // The argument is an enumerator: Off 0, On 1, NorthUp 2.
    const Mode mode = Mode(state.range(0));
    Window window(mode);
    if (!window.ready()) {
        state.SkipWithError("the window did not show or made no georeferenced fixes");
        return;
    }
    const Stopwatch loop;
    for (auto _ : state) {
        window.takeFix();
        window.draw();
    }
    // For example, 6 ms per fix against 2 ms with georeferencing off gives an x_off of 3.
    state.counters["x_off"] = loop.seconds() / double(state.iterations()) / offSeconds();
}
BENCHMARK(BM_WindowFix)->Arg(Off)->Arg(On)->Arg(NorthUp)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Every fix writes its debug lines; they would be timed too.
    QLoggingCategory::setFilterRules("oxa.*.debug=false");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
