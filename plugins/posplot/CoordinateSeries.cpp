/*
 * Hands Qwt a window of `count` points from index `first` of two vectors held by reference, read
 * at each call, so the curve always sees the vectors' current contents.
 */
#include "CoordinateSeries.h"

CoordinateSeries::CoordinateSeries(const QVector<double>& horizontal, const QVector<double>& vertical, int first,
                                   int count)
    : horizontal(horizontal)
    , vertical(vertical)
    , first(first)
    , count(count)
{
}

size_t CoordinateSeries::size() const
{
    // The vectors may have been emptied since the window was set.
    const int available = qMin(horizontal.size(), vertical.size()) - first;
    // E.g. first 8 and count 5 over vectors of 10 gives 2 points; over vectors of 5, available is
    // -3 and is bounded to 0.
    return size_t(qBound(0, available, count));
}

QPointF CoordinateSeries::sample(size_t i) const
{
    return QPointF(horizontal.at(first + int(i)), vertical.at(first + int(i)));
}

QRectF CoordinateSeries::boundingRect() const
{
    if (d_boundingRect.width() < 0)
        d_boundingRect = qwtBoundingRect(*this);
    return d_boundingRect;
}
