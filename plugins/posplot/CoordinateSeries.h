#ifndef COORDINATESERIES_H
#define COORDINATESERIES_H

#include <QVector>

#include <qwt_series_data.h>

// A window onto two coordinate vectors kept by the plot, read at drawing time:
// no copy per redraw, and a vector that grew (and moved its storage) since the
// last redraw is still read safely by a repaint in between.
class CoordinateSeries : public QwtSeriesData<QPointF>
{
public:
    CoordinateSeries(const QVector<double>& horizontal, const QVector<double>& vertical, int first, int count);

    size_t size() const override;
    QPointF sample(size_t i) const override;
    QRectF boundingRect() const override;

private:
    const QVector<double>& horizontal;
    const QVector<double>& vertical;
    const int first;
    const int count;
};

#endif
