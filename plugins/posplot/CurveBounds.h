#ifndef CURVEBOUNDS_H
#define CURVEBOUNDS_H

#include <QRectF>

#include <initializer_list>

class QwtPlotCurve;

// The rectangle that holds every point of the given curves (missing or empty
// ones left out), a single point included. Not QRectF::united(): it passes
// over the empty rectangle of a single point.
class CurveBounds
{
public:
    // False when no curve has a point; `bounds` is then left as it was.
    static bool of(std::initializer_list<const QwtPlotCurve*> curves, QRectF& bounds);
};

#endif
