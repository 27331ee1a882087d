/*
 * Opens and closes the channel and USBL tracking windows of each main service's widget. The two
 * Kind tables differ only in data: their member pointers choose the sub-service setter, the
 * widget's window getter and setter, and the signal mapper. toggle() closes a window that is open,
 * or else clones the registry's prototype, attaches it, wraps it and opens it in the MDI area. The
 * mappers turn destroyed() of main widgets and of sub-widgets into signals that carry the main
 * widget.
 */
#include "SubServiceController.h"
#include "AbstractService.h"
#include "ServiceRegistry.h"
#include "ServiceSubWindow.h"
#include "ServiceWidget.h"
#include "ShellLog.h"
#include "SubServiceWidget.h"

#include <QMdiArea>
#include <QSignalMapper>

// The fields follow Kind's order: the names and messages, then the profile key, then the member
// pointers.
const SubServiceController::Kind SubServiceController::channelTracking = {
    "Tracking", " Tracking", "tracking is not NULL!", "Tracking service cannot be loaded", "Removing tracking",
    "tracking",
    &AbstractService::setTrackingService, &ServiceWidget::trackingSubWindow, &ServiceWidget::setTrackingSubWindow,
    &SubServiceController::subServiceMapper,
};

const SubServiceController::Kind SubServiceController::usblTracking = {
    "USBL Tracking", " USBL", "posplot is not NULL!", "USBLTracking service cannot be loaded", "Removing usbl tracking",
    "USBLTracking",
    &AbstractService::setUSBLTrackingService, &ServiceWidget::usblTrackingSubWindow,
    &ServiceWidget::setUSBLTrackingSubWindow, &SubServiceController::usblMapper,
};

const QList<const SubServiceController::Kind*> SubServiceController::kinds = { &channelTracking, &usblTracking };

SubServiceController::SubServiceController(ServiceRegistry& registry, QMdiArea* area, QObject* parent)
    : QObject(parent)
    , registry(registry)
    , area(area)
    , serviceMapper(new QSignalMapper(this))
    , subServiceMapper(new QSignalMapper(this))
    , usblMapper(new QSignalMapper(this))
{
    connect(serviceMapper, &QSignalMapper::mappedObject, this, &SubServiceController::serviceWidgetDestroyedMapped);
    connect(subServiceMapper, &QSignalMapper::mappedObject, this,
            &SubServiceController::subServiceWidgetDestroyedMapped);
    connect(usblMapper, &QSignalMapper::mappedObject, this,
            &SubServiceController::usblTrackingSubServiceWidgetDestroyedMapped);
}

void SubServiceController::watch(ServiceWidget* widget)
{
    // Maps the widget to itself, so the mapped signal carries the widget that is being destroyed.
    connect(widget, &QObject::destroyed, serviceMapper, qOverload<>(&QSignalMapper::map));
    serviceMapper->setMapping(widget, static_cast<QObject*>(widget));
}

void SubServiceController::toggle(ServiceWidget* widget, const Kind& kind)
{
    // An open window is only closed here. Its record is cleared when the sub-widget is destroyed,
    // through the connection made below.
    if (QMdiSubWindow* open = (widget->*kind.window)()) {
        qCDebug(lcShell) << kind.openMessage;
        open->close();
        emit windowsChanged();
        return;
    }
    AbstractService* prototype = registry.findService(kind.prototypeName);
    if (!prototype) {
        qCDebug(lcShell) << kind.missingMessage;
        return;
    }
    // The sub-service is attached before setService(), which reads the modem address through the
    // sub-service's parent service.
    AbstractService* sub = prototype->createInstance();
    (widget->service()->*kind.attach)(sub);
    auto* subWidget = new SubServiceWidget;
    subWidget->setService(sub);
    // A main service titled "Modem" gives "Modem Tracking" or "Modem USBL".
    subWidget->setWindowTitle(widget->title() + kind.titleSuffix);
    qCDebug(lcShell) << "Window title: " << subWidget->windowTitle();
    connect(subWidget, &AbstractServiceWidget::windowTitleChanged, this, &SubServiceController::windowsChanged);
    QMdiSubWindow* window = ServiceSubWindow::open(area, subWidget);
    // Each side forgets or closes the other only while it is alive itself:
    // Qt drops a connection whose receiving context has gone. The record is
    // cleared before the mapped signal below updates the menus.
    connect(subWidget, &QObject::destroyed, widget, [widget, &kind] { (widget->*kind.setWindow)(nullptr); });
    connect(widget, &QObject::destroyed, window, [window, &kind] {
        qCDebug(lcShell) << kind.removingMessage;
        window->close();
    });
    QSignalMapper* mapper = this->*kind.mapper;
    connect(subWidget, &QObject::destroyed, mapper, qOverload<>(&QSignalMapper::map));
    // Maps the sub-widget to the main widget, so the signal names the service whose window went.
    mapper->setMapping(subWidget, static_cast<QObject*>(widget));
    (widget->*kind.setWindow)(window);
    sub->reset();
    emit windowsChanged();
}
