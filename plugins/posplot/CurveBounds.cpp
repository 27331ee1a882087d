/*
 * Grows a rectangle edge by edge over each non-empty curve's bounds, so a single-point curve,
 * whose bounds have no width or height, still counts.
 */
#include "CurveBounds.h"

#include <qwt_plot_curve.h>

bool CurveBounds::of(std::initializer_list<const QwtPlotCurve*> curves, QRectF& bounds)
{
    bool any = false;
    for (const QwtPlotCurve* curve : curves) {
        if (!curve || curve->dataSize() == 0)
            continue;
        const QRectF part = curve->boundingRect();
        // The first curve with points replaces whatever rectangle the caller passed in.
        if (!any)
            bounds = part;
        bounds.setLeft(qMin(bounds.left(), part.left()));
        bounds.setRight(qMax(bounds.right(), part.right()));
        bounds.setTop(qMin(bounds.top(), part.top()));
        bounds.setBottom(qMax(bounds.bottom(), part.bottom()));
        any = true;
    }
    return any;
}
