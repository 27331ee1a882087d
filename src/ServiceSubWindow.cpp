/*
 * Wraps a service widget in a sub-window that is deleted on close and is added and shown at once.
 * On close, the base class runs first and the event is then accepted.
 */
#include "ServiceSubWindow.h"

#include <QCloseEvent>
#include <QMdiArea>

ServiceSubWindow::ServiceSubWindow(QWidget* parent)
    : QMdiSubWindow(parent)
{
}

QMdiSubWindow* ServiceSubWindow::open(QMdiArea* area, QWidget* widget)
{
    auto* window = new ServiceSubWindow(area);
    window->setWidget(widget);
    window->setAttribute(Qt::WA_DeleteOnClose);
    area->addSubWindow(window);
    window->show();
    return window;
}

void ServiceSubWindow::changeSize()
{
}

void ServiceSubWindow::closeEvent(QCloseEvent* event)
{
    QMdiSubWindow::closeEvent(event);
    // Accepting after the base handler means the close always goes ahead.
    event->accept();
}
