#include "WindowGeometry.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>
#include <QWidget>
#include <QtGlobal>

const QSize WindowGeometry::MinimumSize(320, 240);
const QSize WindowGeometry::SubWindowMinimumSize(160, 100);

namespace {
// Beyond any screen: a store holding more is corrupt, not from a larger screen.
constexpr int LargestPlausible = 16384;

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
    QSize fittedSize = fitted.size();
    // Shrunk for a smaller screen or a larger scale factor, a window keeps
    // what its contents need, even where that is more than the area has
    // (the area then scrolls to it). One that fits comes back as it was left.
    const bool plausible = wanted.width() <= LargestPlausible && wanted.height() <= LargestPlausible;
    if (plausible && (fittedSize.width() < wanted.width() || fittedSize.height() < wanted.height()))
        fittedSize = fittedSize.expandedTo(window->minimumSizeHint());
    const QRect room(area.topLeft(), area.size().expandedTo(fittedSize));
    window->move(fit(fitted.topLeft(), fittedSize, room, fittedSize).topLeft());
    window->resize(fittedSize);
}

QRect WindowGeometry::subWindowArea(const QMdiArea* area)
{
    if (area->isVisible())
        return QRect(QPoint(0, 0), area->viewport()->size());
    const QScreen* screen = QGuiApplication::primaryScreen();
    return QRect(QPoint(0, 0), screen ? screen->availableGeometry().size() : MinimumSize);
}
