#ifndef WINDOWMENU_H
#define WINDOWMENU_H

#include <QObject>

class QAction;
class QMdiArea;
class QMenu;

// The Window menu: "Close all", then an entry for each sub-window of the MDI
// area, by title, that brings it up.
class WindowMenu : public QObject
{
    Q_OBJECT

public:
    WindowMenu(QMenu* menu, QMdiArea* area, QObject* parent = nullptr);

    void update();
    // Brings up the sub-window an entry stands for.
    void focus(QAction* action);
    void closeAll();

private:
    QMenu* menu;
    QMdiArea* area;
};

#endif
