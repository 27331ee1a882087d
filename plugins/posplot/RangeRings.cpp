/*
 * Draws dashed circles around the plot origin, one per major tick step of the bottom axis, each
 * labelled with its radius in metres. radii() picks the radii from the axis ticks and the farthest
 * canvas corner. draw() turns them into ellipses through both scale maps.
 */
#include "RangeRings.h"

#include <QPainter>

#include <qwt_plot.h>
#include <qwt_scale_div.h>
#include <qwt_scale_map.h>

#include <cmath>

RangeRings::RangeRings()
{
    setZ(5); // over the grid, under the curves
    // Kept out of autoscaling, so the rings never widen the axes they are derived from.
    setItemAttribute(QwtPlotItem::AutoScale, false);
}

int RangeRings::rtti() const
{
    return QwtPlotItem::Rtti_PlotUserItem;
}

QVector<double> RangeRings::radii(const QList<double>& majorTicks, double farthest)
{
    QVector<double> found;
    if (majorTicks.size() < 2)
        return found;
    const double step = qAbs(majorTicks.at(1) - majorTicks.at(0));
    if (!(step > 0) || !qIsFinite(farthest))
        return found;
    // For example, ticks at 0, 50 and 100 with the farthest corner 180 m away give rings at 50,
    // 100 and 150, and never more than MaxRings.
    for (int k = 1; k <= MaxRings && k * step <= farthest; ++k)
        found << k * step;
    return found;
}

void RangeRings::draw(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                      const QRectF& canvasRect) const
{
    // The canvas corner farthest from the origin bounds the rings worth drawing.
    double farthest = 0;
    for (const QPointF& corner : { canvasRect.topLeft(), canvasRect.topRight(), canvasRect.bottomLeft(),
                                   canvasRect.bottomRight() }) {
        farthest = qMax(farthest, std::hypot(xMap.invTransform(corner.x()), yMap.invTransform(corner.y())));
    }
    const QList<double> ticks = plot()->axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick);
    const QPointF centre(xMap.transform(0), yMap.transform(0));

    QColor colour = plot()->palette().color(QPalette::Text);
    colour.setAlpha(140);
    painter->save();
    painter->setPen(QPen(colour, 0, Qt::DashLine));
    painter->setBrush(Qt::NoBrush);
    for (double r : radii(ticks, farthest)) {
        // Each radius is measured on each axis separately, so unequal axis scales give ellipses
        // rather than circles.
        const double rx = qAbs(xMap.transform(r) - centre.x());
        const double ry = qAbs(yMap.transform(r) - yMap.transform(0));
        painter->drawEllipse(centre, rx, ry);
        painter->drawText(centre + QPointF(3, -ry - 3), QString("%1 m").arg(r, 0, 'g', 6));
    }
    painter->restore();
}
