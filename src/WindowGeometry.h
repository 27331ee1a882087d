#ifndef WINDOWGEOMETRY_H
#define WINDOWGEOMETRY_H

#include <QPoint>
#include <QList>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QVariantMap>

class QWidget;

// Where a window restored from the settings store may go: the store may hold
// anything (another screen's layout, a hand-edited or corrupt value), and a
// window out of sight or larger than the screen is of no use to anyone.
class WindowGeometry
{
public:
    // The smallest size a restored window gets, screen permitting.
    static const QSize MinimumSize;
    // The same for a sub-window: its title bar and a little of its content.
    static const QSize SubWindowMinimumSize;

    // A window at `position` of `size`, shrunk and moved to lie inside
    // `available`, and no smaller than `minimum` where there is room.
    static QRect fit(const QPoint& position, const QSize& size, const QRect& available,
                     const QSize& minimum = MinimumSize);
    // How much a layout of profile entries is to shrink to fit `area`: 1 when
    // it fits, less when the windows of `prefixes` ("" for the service's own,
    // "tracking_", ...) reach beyond it (a layout from a larger screen, or
    // the same screen at a larger scale factor).
    static double layoutScale(const QList<QVariantMap>& entries, const QStringList& prefixes, const QSize& area);
    // Moves and sizes the sub-window `window` as a profile entry's keys
    // `prefix`"pos" and `prefix`"size" say, as far as it stays inside `area`.
    // Shrunk by a `scale` below 1, it gets no smaller than its contents
    // need, even where that is larger than the area (which then scrolls).
    static void place(QWidget* window, const QVariantMap& entry, const QString& prefix, const QRect& area,
                      double scale = 1.0);
};

#endif
