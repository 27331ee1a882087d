/*
 * Rebuilds the Window menu on each update() from the MDI area's sub-windows. Three fixed actions
 * come first (close all, tile, cascade), then one entry for each window that has a widget, sorted
 * by title. Each entry keeps its window as action data, and focus() looks that window up again
 * among the area's current sub-windows.
 */
#include "WindowMenu.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

WindowMenu::WindowMenu(QMenu* menu, QMdiArea* area, QObject* parent)
    : QObject(parent)
    , menu(menu)
    , area(area)
{
}

void WindowMenu::update()
{
    menu->clear();
    QAction* closeAllAction = menu->addAction("Close all", this, &WindowMenu::closeAll);
    QAction* tileAction = menu->addAction(tr("&Tile"), area, &QMdiArea::tileSubWindows);
    QAction* cascadeAction = menu->addAction(tr("C&ascade"), area, &QMdiArea::cascadeSubWindows);
    menu->addSeparator();

    QList<QMdiSubWindow*> windows;
    // A window without a widget has no title to show, so it is left out.
    for (QMdiSubWindow* window : area->subWindowList())
        if (window->widget())
            windows << window;
    // With nothing to list, the three fixed actions stay in the menu but are disabled.
    if (windows.isEmpty()) {
        for (QAction* action : { closeAllAction, tileAction, cascadeAction })
            action->setEnabled(false);
        return;
    }
    // stable_sort keeps the area's own order among windows that share a title.
    std::stable_sort(windows.begin(), windows.end(), [](QMdiSubWindow* a, QMdiSubWindow* b) {
        return a->widget()->windowTitle() < b->widget()->windowTitle();
    });
    for (QMdiSubWindow* window : windows) {
        QAction* action = menu->addAction(window->widget()->windowTitle());
        // The entry brings up its own window, even when two windows share a title.
        action->setData(QVariant::fromValue<QObject*>(window));
        connect(action, &QAction::triggered, this, [this, action] { focus(action); });
    }
}

void WindowMenu::focus(QAction* action)
{
    QObject* target = action->data().value<QObject*>();
    // A window is brought up only if it is still in the area; an entry whose window has gone since
    // does nothing.
    for (QMdiSubWindow* window : area->subWindowList()) {
        if (window == target) {
            window->setFocus();
            window->showNormal();
            window->raise();
        }
    }
}

void WindowMenu::closeAll()
{
    // Deleting a service's window takes its sub-service windows along, and
    // they may still be further down the list.
    QList<QPointer<QMdiSubWindow>> windows;
    for (QMdiSubWindow* window : area->subWindowList())
        windows << window;
    for (const QPointer<QMdiSubWindow>& window : windows) {
        if (!window)
            continue;
        window->close();
        delete window.data();
    }
}
