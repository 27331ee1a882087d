#include "USBLTrackingPlot.h"

#include "CoordinateSeries.h"
#include "PosplotLog.h"
#include "USBLTrackingPlotMagnifier.h"

#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_panner.h>
#include <qwt_scale_div.h>

namespace {
// Dots only: the style and join never show, the cap shapes the dot.
const QPen HistoryPen(Qt::blue, 5, Qt::DashDotLine, Qt::RoundCap, Qt::BevelJoin);
const QPen NewestPen(Qt::red, 10, Qt::DashDotLine, Qt::RoundCap, Qt::BevelJoin);
const QPen CustomPen(Qt::black, 10, Qt::DashDotLine, Qt::SquareCap, Qt::BevelJoin);
const QPen FramePen(Qt::white, 1, Qt::DashDotLine, Qt::SquareCap, Qt::BevelJoin);
const QPen StalePen(Qt::gray, 10, Qt::DashDotLine, Qt::RoundCap, Qt::BevelJoin);

constexpr double FrameHalfWidth = 50;
const QString AxisUnit(", m");

const int ShownAxes[] = { QwtPlot::xBottom, QwtPlot::yLeft };

void deleteCurve(QwtPlotCurve*& curve)
{
    delete curve; // detaches itself
    curve = nullptr;
}
} // namespace

USBLTrackingPlot::USBLTrackingPlot(QWidget* parent)
    : QwtPlot(parent)
    , history(0)
    , axisNames { "X", "Y", "Z" }
    , shownH(0)
    , shownV(1)
    , frameX { FrameHalfWidth, -FrameHalfWidth }
    , frameY { -FrameHalfWidth, FrameHalfWidth }
    , historyCurve(nullptr)
    , newestCurve(nullptr)
    , customCurve(nullptr)
    , frameCurve(nullptr)
    , stale(false)
{
    setAutoReplot(false);
    replotTimer.setSingleShot(true);
    connect(&replotTimer, &QTimer::timeout, this, &USBLTrackingPlot::replotNow);

    auto* grid = new QwtPlotGrid;
    grid->enableXMin(true);
    grid->enableYMin(true);
    grid->setMajorPen(QPen(Qt::black, 0, Qt::DotLine));
    grid->setMinorPen(QPen(Qt::gray, 0, Qt::DotLine));
    grid->attach(this);

    setCanvasBackground(Qt::white);
    setAxises("X Y");

    // Both belong to the canvas, whose events they watch.
    auto* magnifier = new USBLTrackingPlotMagnifier(canvas());
    connect(magnifier, &USBLTrackingPlotMagnifier::scaleChanged, this, &USBLTrackingPlot::scaleChanged);
    auto* panner = new QwtPlotPanner(canvas());
    connect(panner, &QwtPlotPanner::moved, this, &USBLTrackingPlot::movedSlot);
    canvas()->setFocusPolicy(Qt::WheelFocus);

    setAutoScale(true);
}

bool USBLTrackingPlot::isPlottable(double x, double y, double z)
{
    for (double v : { x, y, z }) {
        if (!qIsFinite(v) || qAbs(v) > MaxCoordinate)
            return false;
    }
    return true;
}

void USBLTrackingPlot::addPoint(double x, double y, double z)
{
    qCDebug(lcPosplot).nospace() << "Current points size=" << fixes[0].size();
    if (fixes[0].size() >= MaxKeptFixes)
        thinOldFixes();
    fixes[0].append(x);
    fixes[1].append(y);
    fixes[2].append(z);
}

void USBLTrackingPlot::thinOldFixes()
{
    const int old = fixes[0].size() - UnthinnedFixes;
    for (QVector<double>& coordinate : fixes) {
        int kept = 0;
        for (int i = 0; i < old; i += 2)
            coordinate[kept++] = coordinate.at(i);
        coordinate.erase(coordinate.begin() + kept, coordinate.begin() + old);
    }
    qCDebug(lcPosplot) << "Older fixes thinned, kept" << fixes[0].size();
}

int USBLTrackingPlot::fixCount() const
{
    return fixes[0].size();
}

void USBLTrackingPlot::addCustomPoint(double x, double y, double z)
{
    customs[0].append(x);
    customs[1].append(y);
    customs[2].append(z);
}

void USBLTrackingPlot::redraw()
{
    showCurves();
    replotNow();
}

void USBLTrackingPlot::redrawSoon()
{
    showCurves();
    if (replotTimer.isActive())
        return;
    const qint64 since = sinceReplot.isValid() ? sinceReplot.elapsed() : MinReplotIntervalMs;
    if (since >= MinReplotIntervalMs)
        replotNow();
    else
        replotTimer.start(int(MinReplotIntervalMs - since));
}

void USBLTrackingPlot::replotNow()
{
    replotTimer.stop();
    sinceReplot.start();
    replot();
}

void USBLTrackingPlot::setStale(bool on)
{
    if (stale == on)
        return;
    stale = on;
    if (newestCurve)
        newestCurve->setPen(stale ? StalePen : NewestPen);
    replotNow();
}

void USBLTrackingPlot::showCurves()
{
    const int fixCount = fixes[0].size();
    int first = 0;
    if (history < 1) {
        first = qMax(0, fixCount - 1);
    } else if (fixCount > history) {
        first = fixCount - history;
        qCDebug(lcPosplot).nospace() << "offset=" << first;
    }
    if (fixCount > first) {
        const QVector<double>& h = fixes[shownH];
        const QVector<double>& v = fixes[shownV];
        showSeries(historyCurve, HistoryPen, h, v, first, fixCount - 1 - first);
        showSeries(newestCurve, stale ? StalePen : NewestPen, h, v, fixCount - 1, 1);
    }
    if (!customs[0].isEmpty())
        showSeries(customCurve, CustomPen, customs[shownH], customs[shownV], 0, customs[0].size());
    if (fixCount == 0)
        showSeries(frameCurve, FramePen, frameX, frameY, 0, frameX.size());
    else
        deleteCurve(frameCurve);
}

void USBLTrackingPlot::showSeries(QwtPlotCurve*& curve, const QPen& pen, const QVector<double>& horizontal,
                                  const QVector<double>& vertical, int first, int count)
{
    if (!curve) {
        curve = new QwtPlotCurve;
        curve->setStyle(QwtPlotCurve::Dots);
        curve->setPen(pen);
        curve->attach(this);
    }
    curve->setData(new CoordinateSeries(horizontal, vertical, first, count));
}

void USBLTrackingPlot::setHistory(int n)
{
    qCDebug(lcPosplot).nospace() << "history=" << history;
    history = n;
    redraw();
}

void USBLTrackingPlot::setAxisNames(const QString& x, const QString& y, const QString& z)
{
    axisNames[0] = x;
    axisNames[1] = y;
    axisNames[2] = z;
    setAxises(x + " " + y);
}

QString USBLTrackingPlot::thirdAxisName() const
{
    return axisNames[thirdAxis()];
}

int USBLTrackingPlot::thirdAxis() const
{
    int third = 0;
    while (third == shownH || third == shownV)
        ++third;
    return third;
}

void USBLTrackingPlot::setAxises(const QString& pair)
{
    const QStringList names = pair.split(' ');
    if (!chooseAxis(names.value(0), QwtPlot::xBottom, shownH))
        qCDebug(lcPosplot) << "Unknown X axis:" << names.value(0);
    if (!chooseAxis(names.value(1), QwtPlot::yLeft, shownV))
        qCDebug(lcPosplot) << "Unknown Y axis:" << names.value(1);
    redraw();
}

bool USBLTrackingPlot::chooseAxis(const QString& name, int axis, int& shown)
{
    for (int i = 0; i < Coordinates; ++i) {
        if (axisNames[i] == name) {
            shown = i;
            setAxisTitle(axis, name + AxisUnit);
            return true;
        }
    }
    return false;
}

void USBLTrackingPlot::setAutoScale(bool on)
{
    for (int axis : ShownAxes) {
        if (on) {
            setAxisAutoScale(axis, true);
        } else if (fixes[0].isEmpty()) {
            setAxisScale(axis, -FrameHalfWidth, FrameHalfWidth);
        } else {
            // Freeze what the user sees, whether it came from the data or from zooming.
            const QwtScaleDiv& shown = axisScaleDiv(axis);
            setAxisScale(axis, shown.lowerBound(), shown.upperBound());
        }
    }
    redraw();
}

void USBLTrackingPlot::clear()
{
    qCDebug(lcPosplot) << "Clear";
    for (int i = 0; i < Coordinates; ++i) {
        fixes[i].clear();
        customs[i].clear();
    }
    deleteCurve(historyCurve);
    deleteCurve(newestCurve);
    deleteCurve(customCurve);
    deleteCurve(frameCurve);
    addCustomPoint(0, 0, 0);
    redraw();
}

void USBLTrackingPlot::movedSlot(int, int)
{
    emit scaleChanged();
}
