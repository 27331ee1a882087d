/*
 * Plots the remote modem's fixes and the user's own points as dot curves on two of three
 * coordinates, around a mark for the own modem at the origin. Coordinates live in one vector per
 * axis (fixes, customs). showCurves() builds or refreshes a QwtPlotCurve over a CoordinateSeries
 * view of those vectors, and replotNow() draws them. It is called at once by redraw(), or through
 * the ReplotPacer by redrawSoon(). The autoScale and equalScale flags decide whether replotNow()
 * sets autoscale margins or fits both axes to one metre per pixel. Curves are made on first use
 * and deleted on clearing, so any curve pointer may be null between calls.
 */
#include "USBLTrackingPlot.h"

#include "CoordinateSeries.h"
#include "CurveBounds.h"
#include "PosplotLog.h"
#include "RangeRings.h"
#include "ReplotPacer.h"
#include "USBLTrackingPlotMagnifier.h"

#include <QEvent>

#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_panner.h>
#include <qwt_scale_div.h>
#include <qwt_scale_engine.h>
#include <qwt_symbol.h>

namespace {
// Dots only: the style and join never show, the cap shapes the dot.
const QPen HistoryPen(Qt::blue, 5, Qt::DashDotLine, Qt::RoundCap, Qt::BevelJoin);
// Twice the width of HistoryPen, so the newest fix is a larger dot than the track behind it.
const QPen NewestPen(Qt::red, 10, Qt::DashDotLine, Qt::RoundCap, Qt::BevelJoin);
// Same size as NewestPen, so a fix going stale (setStale()) only changes colour.
const QPen StalePen(Qt::gray, 10, Qt::DashDotLine, Qt::RoundCap, Qt::BevelJoin);
// The frame points only stretch the autoscaled axes; they are never seen,
// whatever the canvas colour.
const QPen FramePen(Qt::transparent, 1, Qt::DashDotLine, Qt::SquareCap, Qt::BevelJoin);
// The own modem is drawn in the palette's text colour (see applyPalette()), so
// that it stands out on a light or a dark canvas alike.
constexpr int OwnModemWidth = 10;
// Side of the diamond drawn for each user point, in pixels; half of it is the gap between a point
// and its label in labelPoints().
constexpr int PointSymbolSize = 13;

// In metres, as the axis titles say. It sets the frame shown while there are no fixes, the manual
// scale of an empty plot, and the extent given to a one-point bound in shownData().
constexpr double FrameHalfWidth = 50;
// Room around the data, as a share of its extent, so that no mark (the own
// modem's, often) sits half outside on the edge of the canvas.
constexpr double EdgeRoom = 0.05;
// Appended to the chosen axis name in chooseAxis(): "X" gives the title "X, m".
const QString AxisUnit(", m");

// The two axes that setAutoScale() switches between autoscale and a frozen scale.
const int ShownAxes[] = { QwtPlot::xBottom, QwtPlot::yLeft };

// Takes the member by reference so it is left null, and the next showSeries() call builds a fresh
// curve.
void deleteCurve(QwtPlotCurve*& curve)
{
    delete curve; // detaches itself
    curve = nullptr;
}
} // namespace

// frameX and frameY make two points, (50, -50) and (-50, 50), that span a 100 by 100 m box. origin
// is one zero, so the own modem's curve is the single point (0, 0).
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
    , ownCurve(nullptr)
    , origin { 0 }
    , rings(new RangeRings)
    , ringsOn(false)
    , autoScale(true)
    , equalScale(false)
    , stale(false)
    , pacer(new ReplotPacer(MinReplotIntervalMs, [this] { replotNow(); }, this))
{
    // Setters and curve changes must not each trigger a picture: drawing happens only in
    // replotNow() and changeEvent().
    setAutoReplot(false);

    // Must be attached before applyPalette() runs below, because applyPalette() finds the grid
    // among the plot items to give it its pens.
    auto* grid = new QwtPlotGrid;
    grid->enableXMin(true);
    grid->enableYMin(true);
    grid->attach(this);
    // Stays hidden until showCurves() sees ringsOn with the horizontal plane shown.
    rings->setVisible(false);
    rings->attach(this);

    applyPalette();
    // Needs axisNames set. It puts X on the horizontal axis and Y on the vertical one, and its
    // redraw() creates the own modem's curve.
    setAxises("X Y");

    // Both belong to the canvas, whose events they watch.
    auto* magnifier = new USBLTrackingPlotMagnifier(canvas());
    connect(magnifier, &USBLTrackingPlotMagnifier::scaleChanged, this, &USBLTrackingPlot::scaleChanged);
    auto* panner = new QwtPlotPanner(canvas());
    connect(panner, &QwtPlotPanner::moved, this, &USBLTrackingPlot::movedSlot);
    // Lets the canvas take keyboard focus, also from the wheel.
    canvas()->setFocusPolicy(Qt::WheelFocus);

    setAutoScale(true);
}

// Rejects NaN, infinities and any coordinate beyond MaxCoordinate in size: (3, -2, 1e8) fails on
// z, because 1e8 > 1e7.
bool USBLTrackingPlot::isPlottable(double x, double y, double z)
{
    for (double v : { x, y, z }) {
        if (!qIsFinite(v) || qAbs(v) > MaxCoordinate)
            return false;
    }
    return true;
}

// Draws nothing itself; the caller follows with redraw() or redrawSoon(). Thinning before the
// append keeps the count at MaxKeptFixes or fewer.
void USBLTrackingPlot::addPoint(double x, double y, double z)
{
    qCDebug(lcPosplot).nospace() << "Current points size=" << fixes[0].size();
    if (fixes[0].size() >= MaxKeptFixes)
        thinOldFixes();
    fixes[0].append(x);
    fixes[1].append(y);
    fixes[2].append(z);
}

// With 100000 fixes, old = 90000. Indices 0, 2, ..., 89998 are copied to the front (45000 values),
// and [45000, 90000) is erased, leaving 55000. Copying in place works because kept never passes i.
// All three vectors are thinned alike, so one index still means one fix.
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

// Like addPoint(), no drawing; its label is made in labelPoints() at the next redraw.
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
    pacer->request();
}

// Every picture is reported to the pacer, also those drawn directly by redraw().
void USBLTrackingPlot::replotNow()
{
    pacer->drawn();
    // Margins only for plain autoscale. With equal scale, fitEqualScale() adds EdgeRoom itself and
    // sets fixed scales. For data 200 m wide, each side gets 10 m.
    if (autoScale && !equalScale) {
        const QRectF data = shownData();
        axisScaleEngine(QwtPlot::xBottom)->setMargins(data.width() * EdgeRoom, data.width() * EdgeRoom);
        axisScaleEngine(QwtPlot::yLeft)->setMargins(data.height() * EdgeRoom, data.height() * EdgeRoom);
    }
    // New scales may need wider tick labels, which narrow the canvas: fitted
    // again to the canvas they leave.
    for (int pass = 0; pass < 3; ++pass) {
        // At most three passes. It stops after the first when the scale is not equal, or once a
        // replot leaves the canvas size unchanged.
        const QSize before = canvas()->contentsRect().size();
        fitEqualScale();
        replot();
        if (!equalScale || canvas()->contentsRect().size() == before)
            break;
    }
}

// Colours follow the palette (and so a style sheet), never a fixed white or
// black: on a dark canvas a black mark would vanish.
void USBLTrackingPlot::applyPalette()
{
    // Also run from changeEvent(), so a style change recolours the grid and the own modem.
    const QPalette& colours = palette();
    setCanvasBackground(colours.color(QPalette::Base));
    for (QwtPlotItem* item : itemList(QwtPlotItem::Rtti_PlotGrid)) {
        auto* grid = static_cast<QwtPlotGrid*>(item);
        grid->setMajorPen(QPen(colours.color(QPalette::Text), 0, Qt::DotLine));
        grid->setMinorPen(QPen(colours.color(QPalette::Mid), 0, Qt::DotLine));
    }
    if (ownCurve)
        ownCurve->setPen(QPen(colours.color(QPalette::Text), OwnModemWidth, Qt::SolidLine, Qt::SquareCap));
}

// Palette or style changes repaint at once, without the pacer.
void USBLTrackingPlot::changeEvent(QEvent* event)
{
    QwtPlot::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        applyPalette();
        replot();
    }
}

// The equal-scale fit depends on the canvas's pixel size, so each resize needs a new fit; other
// modes are left to Qwt.
void USBLTrackingPlot::resizeEvent(QResizeEvent* event)
{
    QwtPlot::resizeEvent(event);
    if (equalScale)
        replotNow();
}

// Autoscaled, the view holds what is drawn; otherwise what the user chose.
// The longer metre of the two axes is taken for both, so nothing shown
// before falls out of sight.
void USBLTrackingPlot::fitEqualScale()
{
    if (!equalScale)
        return;
    const QRect pixels = canvas()->contentsRect();
    if (pixels.width() < 1 || pixels.height() < 1)
        return;
    QRectF want;
    if (autoScale) {
        want = shownData();
        want.adjust(-want.width() * EdgeRoom, -want.height() * EdgeRoom, want.width() * EdgeRoom,
                    want.height() * EdgeRoom);
    } else {
        const QwtScaleDiv& h = axisScaleDiv(QwtPlot::xBottom);
        const QwtScaleDiv& v = axisScaleDiv(QwtPlot::yLeft);
        want = QRectF(QPointF(h.lowerBound(), v.lowerBound()), QPointF(h.upperBound(), v.upperBound()));
    }
    // The larger metres-per-pixel wins. For 200 x 100 m on a 400 x 400 px canvas, perPixel =
    // max(0.5, 0.25) = 0.5, so both half-spans are 100 m and the y axis widens to 200 m around the
    // centre.
    const double perPixel = qMax(qAbs(want.width()) / pixels.width(), qAbs(want.height()) / pixels.height());
    // Written as a negation so that NaN, as well as zero, returns without touching the scales.
    if (!(perPixel > 0))
        return;
    const QPointF centre = want.center();
    const double halfWidth = perPixel * pixels.width() / 2;
    const double halfHeight = perPixel * pixels.height() / 2;
    setAxisScale(QwtPlot::xBottom, centre.x() - halfWidth, centre.x() + halfWidth);
    setAxisScale(QwtPlot::yLeft, centre.y() - halfHeight, centre.y() + halfHeight);
}

// Always includes the own modem at the origin. Only when every drawn point shares an x (or a y) is
// the bound widened by FrameHalfWidth on that axis. A fix at (0, 20) alone gives x from -50 to 50.
QRectF USBLTrackingPlot::shownData() const
{
    QRectF all;
    CurveBounds::of({ historyCurve, newestCurve, customCurve, frameCurve, ownCurve }, all);
    // A single point has no extent: a frame's width around it.
    if (all.width() <= 0)
        all.adjust(-FrameHalfWidth, 0, FrameHalfWidth, 0);
    if (all.height() <= 0)
        all.adjust(0, -FrameHalfWidth, 0, FrameHalfWidth);
    return all;
}

// The early return spares a replot when the state repeats. With no newest curve yet, showCurves()
// picks the right pen when it makes one.
void USBLTrackingPlot::setStale(bool on)
{
    if (stale == on)
        return;
    stale = on;
    if (newestCurve)
        newestCurve->setPen(stale ? StalePen : NewestPen);
    replotNow();
}

// history counts the newest fix. With history 50 and 120 fixes, first = 70: the history curve
// shows 70..118 and the newest curve 119. history below 1 leaves only the newest fix. The block
// needs at least one fix.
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
    if (!customs[0].isEmpty()) {
        // Built as Dots by showSeries(), then turned once into diamonds with no line; the symbol
        // check keeps this from repeating.
        showSeries(customCurve, QPen(QColor(PointColour)), customs[shownH], customs[shownV], 0, customs[0].size());
        if (!customCurve->symbol()) {
            customCurve->setStyle(QwtPlotCurve::NoCurve);
            customCurve->setSymbol(new QwtSymbol(QwtSymbol::Diamond, QBrush(QColor(PointColour)), QPen(Qt::black, 1),
                                                 QSize(PointSymbolSize, PointSymbolSize)));
        }
    }
    labelPoints();
    // Made once with an empty pen; applyPalette() then gives it the palette's text colour.
    if (!ownCurve) {
        showSeries(ownCurve, QPen(), origin, origin, 0, 1);
        applyPalette();
    }
    // The invisible frame exists only while there are no fixes, so an empty plot autoscales to
    // about ±50 m around the origin.
    if (fixCount == 0)
        showSeries(frameCurve, FramePen, frameX, frameY, 0, frameX.size());
    else
        deleteCurve(frameCurve);
    // Rings are only shown when switched on and z is the hidden coordinate.
    rings->setVisible(ringsOn && showsHorizontalPlane());
}

// Each point carries its number, as the user added them: P1, P2, ...
void USBLTrackingPlot::labelPoints()
{
    // Trims labels after clearPoints(). Labels are added only at the end, so label i always
    // belongs to point i.
    while (pointLabels.size() > customs[0].size())
        delete pointLabels.takeLast(); // detaches itself
    while (pointLabels.size() < customs[0].size()) {
        auto* label = new QwtPlotMarker;
        QwtText text(tr("P%1").arg(pointLabels.size() + 1));
        text.setColor(QColor(PointColour));
        QFont bold = text.font();
        bold.setBold(true);
        text.setFont(bold);
        label->setLabel(text);
        label->setLabelAlignment(Qt::AlignRight | Qt::AlignTop);
        label->setSpacing(PointSymbolSize / 2);
        // Labels must not stretch the autoscaled axes; the points' curve already does.
        label->setItemAttribute(QwtPlotItem::AutoScale, false);
        label->attach(this);
        pointLabels << label;
    }
    // Positions are set again on every pass, because the shown coordinates may have changed with
    // setAxises().
    for (int i = 0; i < pointLabels.size(); ++i)
        pointLabels.at(i)->setValue(customs[shownH].at(i), customs[shownV].at(i));
}

QString USBLTrackingPlot::pointLabel(int i) const
{
    // An index out of range gives an empty string.
    return i >= 0 && i < pointLabels.size() ? pointLabels.at(i)->label().text() : QString();
}

// Pen and style are set only when the curve is made; later pen changes go through setPen() in
// setStale() and applyPalette(). The series is replaced on every call, so the curve follows the
// vectors' current contents.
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

// n below 1 shows only the newest fix; it is drawn at once.
void USBLTrackingPlot::setHistory(int n)
{
    qCDebug(lcPosplot).nospace() << "history=" << history;
    history = n;
    redraw();
}

// The shown pair goes back to the first two names, the new x and y.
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

// For shownH 0 and shownV 2 the loop skips 0, stops at 1 and returns 1.
int USBLTrackingPlot::thirdAxis() const
{
    int third = 0;
    while (third == shownH || third == shownV)
        ++third;
    return third;
}

// "Y Z" puts y on the horizontal axis and z on the vertical. A missing or unknown name leaves that
// axis's earlier choice and title.
void USBLTrackingPlot::setAxises(const QString& pair)
{
    const QStringList names = pair.split(' ');
    if (!chooseAxis(names.value(0), QwtPlot::xBottom, shownH))
        qCDebug(lcPosplot) << "Unknown X axis:" << names.value(0);
    if (!chooseAxis(names.value(1), QwtPlot::yLeft, shownV))
        qCDebug(lcPosplot) << "Unknown Y axis:" << names.value(1);
    redraw();
}

// The first matching name wins, and the title becomes, for example, "Z, m".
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

bool USBLTrackingPlot::showsHorizontalPlane() const
{
    return thirdAxis() == 2;
}

// Turning it off runs setAutoScale() with the current mode, which either restores autoscale or
// freezes the last fitted view.
void USBLTrackingPlot::setEqualScale(bool on)
{
    equalScale = on;
    if (!on)
        setAutoScale(autoScale);
    else
        redraw();
}

void USBLTrackingPlot::setRangeRings(bool on)
{
    ringsOn = on;
    redraw();
}

// Without fixes, manual mode shows ±50 m on both axes; with fixes it keeps the scales now shown,
// zoomed or not.
void USBLTrackingPlot::setAutoScale(bool on)
{
    autoScale = on;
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

// Each of the two clears redraws on its own.
void USBLTrackingPlot::clear()
{
    qCDebug(lcPosplot) << "Clear";
    clearPoints();
    clearFixes();
}

// Deleting the curves lets the next showCurves() rebuild them, and brings the frame back since
// there are no fixes.
void USBLTrackingPlot::clearFixes()
{
    for (QVector<double>& coordinate : fixes)
        coordinate.clear();
    deleteCurve(historyCurve);
    deleteCurve(newestCurve);
    redraw();
}

void USBLTrackingPlot::clearPoints()
{
    for (QVector<double>& coordinate : customs)
        coordinate.clear();
    deleteCurve(customCurve);
    redraw();
}

// Panning changes the shown scales, so it is reported like a zoom from the magnifier.
void USBLTrackingPlot::movedSlot(int, int)
{
    emit scaleChanged();
}
