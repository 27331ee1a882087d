#ifndef SUBSERVICECONTROLLER_H
#define SUBSERVICECONTROLLER_H

#include <QList>
#include <QObject>

class AbstractService;
class QMdiArea;
class QMdiSubWindow;
class QSignalMapper;
class ServiceRegistry;
class ServiceWidget;

// Opens and closes the sub-service windows (channel and USBL tracking) of the
// main services, and forgets them when either side goes.
class SubServiceController : public QObject
{
    Q_OBJECT

public:
    // What differs between the two kinds of sub-service a main service can show.
    struct Kind
    {
        const char* prototypeName;
        const char* titleSuffix;
        const char* openMessage;
        const char* missingMessage;
        const char* removingMessage;
        // Its keys in a profile entry: the key itself, then "_pos" and "_size".
        const char* profileKey;
        void (AbstractService::*attach)(AbstractService*);
        QMdiSubWindow* (ServiceWidget::*window)() const;
        void (ServiceWidget::*setWindow)(QMdiSubWindow*);
        QSignalMapper* SubServiceController::*mapper;
    };
    static const Kind channelTracking;
    static const Kind usblTracking;
    static const QList<const Kind*> kinds;

    SubServiceController(ServiceRegistry& registry, QMdiArea* area, QObject* parent = nullptr);

    // From now on, the sub-services of `widget` go when it goes.
    void watch(ServiceWidget* widget);
    // Closes the kind's window of `widget` when open, opens it otherwise.
    void toggle(ServiceWidget* widget, const Kind& kind);

signals:
    // The mapped `destroyed()` of a main service's widget, and of a
    // sub-service's widget: the value is the main service's widget.
    void serviceWidgetDestroyedMapped(QObject* widget);
    void subServiceWidgetDestroyedMapped(QObject* widget);
    void usblTrackingSubServiceWidgetDestroyedMapped(QObject* widget);
    // A window came, went or changed its title.
    void windowsChanged();

private:
    ServiceRegistry& registry;
    QMdiArea* area;
    QSignalMapper* serviceMapper;
    QSignalMapper* subServiceMapper;
    QSignalMapper* usblMapper;
};

#endif
