#ifndef RANGERINGS_H
#define RANGERINGS_H

#include <qwt_plot_item.h>

// Circles of equal horizontal range around the own modem at the origin, one
// per major step of the bottom axis, each with its range: how far a fix is
// can be read off at a glance, whatever the zoom.
class RangeRings : public QwtPlotItem
{
public:
    // More would only grey the canvas over.
    static constexpr int MaxRings = 40;

    RangeRings();

    int rtti() const override;
    void draw(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
              const QRectF& canvasRect) const override;

    // The radii drawn for the bottom axis as it is now divided, with the
    // canvas reaching `farthest` metres from the origin.
    static QVector<double> radii(const QList<double>& majorTicks, double farthest);
};

#endif
