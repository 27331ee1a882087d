#include "ServiceSubWindow.h"

#include <QCloseEvent>

ServiceSubWindow::ServiceSubWindow(QWidget* parent)
    : QMdiSubWindow(parent)
{
}

void ServiceSubWindow::changeSize()
{
}

void ServiceSubWindow::closeEvent(QCloseEvent* event)
{
    QMdiSubWindow::closeEvent(event);
    event->accept();
}
