#include "WindowGeometry.h"

#include <QtGlobal>

const QSize WindowGeometry::MinimumSize(320, 240);
const QSize WindowGeometry::SubWindowMinimumSize(160, 100);

namespace {
int fitLength(int wanted, int minimum, int available)
{
    return qBound(qMin(minimum, available), wanted, available);
}

int fitStart(int wanted, int length, int availableStart, int availableLength)
{
    return qBound(availableStart, wanted, availableStart + availableLength - length);
}
} // namespace

QRect WindowGeometry::fit(const QPoint& position, const QSize& size, const QRect& available, const QSize& minimum)
{
    const int width = fitLength(size.width(), minimum.width(), available.width());
    const int height = fitLength(size.height(), minimum.height(), available.height());
    return QRect(fitStart(position.x(), width, available.left(), available.width()),
                 fitStart(position.y(), height, available.top(), available.height()), width, height);
}
