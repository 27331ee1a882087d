#include "PopupClickRelay.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

PopupClickRelay::PopupClickRelay(QWidget* popup)
    : QObject(popup)
{
}

void PopupClickRelay::install(QWidget* popup)
{
    // Relayed here on every platform, and so never twice.
    popup->setAttribute(Qt::WA_NoMouseReplay);
    popup->installEventFilter(new PopupClickRelay(popup));
}

bool PopupClickRelay::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    auto* popup = static_cast<QWidget*>(watched);
    auto* press = static_cast<QMouseEvent*>(event);
    if (popup->rect().contains(press->pos()))
        return false;
    popup->hide();
    // Found once the pop-up is gone, so that it is the window under it. The
    // press goes to that window as a press of its own, so that the widget
    // under the pointer is the one pressed and gets the release too; and at
    // once, as the release may be the very next event.
    QWidget* target = QApplication::widgetAt(press->globalPos());
    QWindow* window = target ? target->window()->windowHandle() : nullptr;
    if (window && target->window() != popup) {
        const QPointF local = window->mapFromGlobal(press->globalPos());
        QMouseEvent relayed(QEvent::MouseButtonPress, local, local, press->screenPos(), press->button(),
                            press->buttons(), press->modifiers());
        QCoreApplication::sendEvent(window, &relayed);
    }
    return true;
}
