#include "WindowGeometry.h"

#include <QWidget>
#include <QtGlobal>

const QSize WindowGeometry::MinimumSize(320, 240);
const QSize WindowGeometry::SubWindowMinimumSize(160, 100);

namespace {
// Beyond any screen: a store holding more is corrupt, not from a larger screen.
constexpr int LargestPlausible = 16384;
} // namespace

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

double WindowGeometry::layoutScale(const QList<QVariantMap>& entries, const QStringList& prefixes, const QSize& area)
{
    // In floating point: a corrupt store may hold the extremes of int.
    double right = 0;
    double bottom = 0;
    for (const QVariantMap& entry : entries) {
        for (const QString& prefix : prefixes) {
            const QPoint position = entry.value(prefix + "pos").toPoint();
            const QSize size = entry.value(prefix + "size").toSize();
            if (!size.isValid() || position.x() < 0 || position.y() < 0 || position.x() > LargestPlausible
                || position.y() > LargestPlausible || size.width() > LargestPlausible
                || size.height() > LargestPlausible)
                continue;
            right = qMax(right, double(position.x()) + size.width());
            bottom = qMax(bottom, double(position.y()) + size.height());
        }
    }
    double scale = 1.0;
    if (right > area.width())
        scale = qMin(scale, area.width() / right);
    if (bottom > area.height())
        scale = qMin(scale, area.height() / bottom);
    return scale;
}

void WindowGeometry::place(QWidget* window, const QVariantMap& entry, const QString& prefix, const QRect& area,
                           double scale)
{
    const QVariant position = entry.value(prefix + "pos");
    const QVariant size = entry.value(prefix + "size");
    if (!position.isValid() && !size.isValid())
        return;
    const QSize wanted = size.toSize().isValid() ? size.toSize() * scale : window->size();
    const QPoint wantedPosition = position.isValid() ? position.toPoint() * scale : window->pos();
    const QRect fitted = fit(wantedPosition, wanted, area, SubWindowMinimumSize);
    if (scale >= 1.0) {
        // A layout that fits comes back as it was left.
        window->move(fitted.topLeft());
        window->resize(fitted.size());
        return;
    }
    // Shrunk to a smaller screen, a window keeps what its contents need,
    // even where that is more than the area has.
    const QSize needed = fitted.size().expandedTo(window->minimumSizeHint());
    window->move(fit(fitted.topLeft(), needed, QRect(area.topLeft(), area.size().expandedTo(needed)), needed).topLeft());
    window->resize(needed);
}
