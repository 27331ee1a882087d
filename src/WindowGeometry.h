#ifndef WINDOWGEOMETRY_H
#define WINDOWGEOMETRY_H

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVariantMap>

class QMdiArea;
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
    // Moves and sizes the sub-window `window` as a profile entry's keys
    // `prefix`"pos" and `prefix`"size" say, as far as it stays inside `area`;
    // one that must shrink to fit shrinks no further than its contents need.
    static void place(QWidget* window, const QVariantMap& entry, const QString& prefix, const QRect& area);
    // The MDI area's visible part; before the window is shown, the screen's.
    static QRect subWindowArea(const QMdiArea* area);
};

#endif
