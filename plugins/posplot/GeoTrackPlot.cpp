/*
 * Draws georeferenced fixes as three Qwt curves over four coordinate vectors. addFix turns each
 * fix into metres on a tangent plane fixed at the first vessel position, showCurves points each
 * curve at a window of those vectors, and replotNow fits an equal-metre scale and repaints.
 * redrawSoon leaves the repaint to a ReplotPacer, while redraw, clear and resizes repaint at once.
 * The curves are made when first needed and deleted by clear, so a cleared plot holds only its
 * grid until the next fix arrives.
 */
#include "GeoTrackPlot.h"

#include "CoordinateSeries.h"
#include "CurveBounds.h"
#include "Georeferencer.h"
#include "ReplotPacer.h"
#include "USBLTrackingPlot.h"

#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>

namespace {
const QPen TargetPen(Qt::blue, 5, Qt::SolidLine, Qt::RoundCap);
const QPen NewestPen(Qt::red, 10, Qt::SolidLine, Qt::RoundCap);
const QPen VesselPen(Qt::darkGray, 2);
// An empty view, or one of a single place, still shows some water around it.
constexpr double MinHalfSpan = 50;
constexpr double EdgeRoom = 0.05;

// Nulled so that show() builds a new curve and CurveBounds leaves the deleted one out.
void deleteCurve(QwtPlotCurve*& curve)
{
    delete curve; // detaches itself
    curve = nullptr;
}
} // namespace

GeoTrackPlot::GeoTrackPlot(QWidget* parent)
    : QwtPlot(parent)
    , history(0)
    , targetCurve(nullptr)
    , newestCurve(nullptr)
    , vesselCurve(nullptr)
    , pacer(new ReplotPacer(USBLTrackingPlot::MinReplotIntervalMs, [this] { replotNow(); }, this))
{
    setObjectName("geoTrackPlot");
    setAutoReplot(false);
    auto* grid = new QwtPlotGrid;
    grid->setMajorPen(QPen(palette().color(QPalette::Text), 0, Qt::DotLine));
    grid->attach(this);
    setCanvasBackground(palette().color(QPalette::Base));
    setAxisTitle(QwtPlot::xBottom, tr("East, m"));
    setAxisTitle(QwtPlot::yLeft, tr("North, m"));
    redraw();
}

GeoTrackPlot::~GeoTrackPlot() = default;

void GeoTrackPlot::addFix(const GeoFix& fix)
{
    // The first fix after construction or clear sets the origin at the vessel's position, so the
    // vessel track starts at 0, 0.
    if (!origin)
        origin.reset(new LocalTangentPlane(fix.vesselLatitude, fix.vesselLongitude));
    targetEast.append(origin->eastOf(fix.longitude));
    targetNorth.append(origin->northOf(fix.latitude));
    vesselEast.append(origin->eastOf(fix.vesselLongitude));
    vesselNorth.append(origin->northOf(fix.vesselLatitude));
}

int GeoTrackPlot::fixCount() const
{
    return targetEast.size();
}

QPointF GeoTrackPlot::newestTarget() const
{
    return targetEast.isEmpty() ? QPointF() : QPointF(targetEast.last(), targetNorth.last());
}

QPointF GeoTrackPlot::newestVessel() const
{
    return vesselEast.isEmpty() ? QPointF() : QPointF(vesselEast.last(), vesselNorth.last());
}

void GeoTrackPlot::setHistory(int n)
{
    history = n;
    redraw();
}

void GeoTrackPlot::clear()
{
    origin.reset();
    for (QVector<double>* v : { &targetEast, &targetNorth, &vesselEast, &vesselNorth })
        v->clear();
    deleteCurve(targetCurve);
    deleteCurve(newestCurve);
    deleteCurve(vesselCurve);
    redraw();
}

void GeoTrackPlot::redraw()
{
    showCurves();
    replotNow();
}

void GeoTrackPlot::redrawSoon()
{
    showCurves();
    pacer->request();
}

void GeoTrackPlot::showCurves()
{
    const int count = targetEast.size();
    // With no fixes the curves are left as they are; clear() has already deleted them.
    if (count > 0) {
        // A history below 1 keeps just the newest fix. E.g. 10 fixes and history 4 give first 6:
        // the vessel line spans fixes 6 to 9, the target dots 6 to 8, and fix 9 gets its own
        // larger red dot.
        const int first = history < 1 ? count - 1 : qMax(0, count - history);
        show(vesselCurve, VesselPen, QwtPlotCurve::Lines, vesselEast, vesselNorth, first, count - first);
        show(targetCurve, TargetPen, QwtPlotCurve::Dots, targetEast, targetNorth, first, count - 1 - first);
        show(newestCurve, NewestPen, QwtPlotCurve::Dots, targetEast, targetNorth, count - 1, 1);
    }
}

void GeoTrackPlot::replotNow()
{
    pacer->drawn();
    fitEqualScale();
    replot();
}

void GeoTrackPlot::resizeEvent(QResizeEvent* event)
{
    QwtPlot::resizeEvent(event);
    // The scale depends on the canvas size, so each resize fits it again.
    replotNow();
}

// North up only means something with a metre as long east as north.
void GeoTrackPlot::fitEqualScale()
{
    // Starts as a 100 m square round the origin; CurveBounds replaces it once any curve has
    // points.
    QRectF data(-MinHalfSpan, -MinHalfSpan, 2 * MinHalfSpan, 2 * MinHalfSpan);
    CurveBounds::of({ vesselCurve, targetCurve, newestCurve }, data);
    const QPointF centre = data.center();
    // E.g. data 200 m wide gives a half width of 200 × 0.55 = 110 m; a single point, 0 wide, gets
    // 50 m.
    const double halfWidth = qMax(MinHalfSpan, data.width() * (0.5 + EdgeRoom));
    const double halfHeight = qMax(MinHalfSpan, data.height() * (0.5 + EdgeRoom));
    const QRect pixels = canvas()->contentsRect();
    // A canvas not laid out yet has no size; the axes keep their scale until a resize.
    if (pixels.width() < 1 || pixels.height() < 1)
        return;
    // The larger metres per pixel wins, so both spans fit and a metre takes as many pixels on each
    // axis. E.g. 220 by 100 m on 440 by 400 px gives 0.5 and 0.25, so 0.5 is used and north shows
    // 200 m.
    const double perPixel = qMax(2 * halfWidth / pixels.width(), 2 * halfHeight / pixels.height());
    setAxisScale(QwtPlot::xBottom, centre.x() - perPixel * pixels.width() / 2,
                 centre.x() + perPixel * pixels.width() / 2);
    setAxisScale(QwtPlot::yLeft, centre.y() - perPixel * pixels.height() / 2,
                 centre.y() + perPixel * pixels.height() / 2);
}

void GeoTrackPlot::show(QwtPlotCurve*& curve, const QPen& pen, QwtPlotCurve::CurveStyle style,
                        const QVector<double>& east, const QVector<double>& north, int first, int count)
{
    if (!curve) {
        curve = new QwtPlotCurve;
        curve->setStyle(style);
        curve->setPen(pen);
        curve->attach(this);
    }
    // Each call gives the curve a new series, which the curve then owns; style and pen are set
    // only when the curve is made.
    curve->setData(new CoordinateSeries(east, north, first, count));
}
