#ifndef SERVICEBRIDGE_H
#define SERVICEBRIDGE_H

#include "StationBridge.h"

#include <QObject>

struct GeoreferencedFix;
class QAction;
class QMdiArea;
class QSettings;

// The MQTT bridge of the program: attaches the modem of every main service
// window as windows come (a closed window's modem detaches itself), passes
// on the fixes a sub-service window places on the earth as its main
// service's, and runs the settings dialog from its menu action, keeping the
// settings in the program's settings store.
class ServiceBridge : public QObject
{
    Q_OBJECT

public:
    ServiceBridge(QMdiArea* area, QAction* settingsAction, QSettings* store, QObject* parent);

    // Starts or stops the bridge as the stored settings say.
    void apply();
    StationBridge& bridge();
    QString stateText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void configureSlot();
    void attachServicesSlot();
    void georeferencedFixSlot(const GeoreferencedFix& fix);

    QMdiArea* area;
    QSettings* store;
    StationBridge station;
};

#endif
