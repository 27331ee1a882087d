#include "WindowGeometry.h"

#include <QWidget>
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

void WindowGeometry::place(QWidget* window, const QVariantMap& entry, const QString& prefix, const QRect& area)
{
    const QVariant position = entry.value(prefix + "pos");
    const QVariant size = entry.value(prefix + "size");
    if (!position.isValid() && !size.isValid())
        return;
    const QSize wanted = size.toSize().isValid() ? size.toSize() : window->size();
    const QPoint wantedPosition = position.isValid() ? position.toPoint() : window->pos();
    const QRect fitted = fit(wantedPosition, wanted, area, SubWindowMinimumSize);
    window->move(fitted.topLeft());
    window->resize(fitted.size());
}
