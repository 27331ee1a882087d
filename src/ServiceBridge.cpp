/*
 * Keeps the MQTT station bridge in step with the stored settings and with the open MDI windows.
 * apply reads the "bridge" settings group, stops the station, starts it again only when enabled,
 * and then attaches the modems of the open main services. The viewport's event filter schedules
 * another attach pass after each child is added, so windows opened later are picked up.
 * Sub-service windows have their fixes routed to the slot that publishes them through the parent
 * service's modem. The settings dialog saves and reapplies only when it is accepted.
 */
#include "ServiceBridge.h"

#include "AbstractConnection.h"
#include "AbstractService.h"
#include "AbstractServiceWidget.h"
#include "BridgeSettingsDialog.h"
#include "BridgeTopics.h"
#include "Modem.h"
#include "MqttClient.h"
#include "ShellLog.h"

#include <QAction>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

namespace {
const char* const Group = "bridge";
}

ServiceBridge::ServiceBridge(QMdiArea* area, QAction* settingsAction, QSettings* store, QObject* parent)
    : QObject(parent)
    , area(area)
    , store(store)
{
    connect(settingsAction, &QAction::triggered, this, &ServiceBridge::configureSlot);
    // Sub-windows become children of the viewport when they are added.
    area->viewport()->installEventFilter(this);
    apply();
}

void ServiceBridge::apply()
{
    store->beginGroup(Group);
    const BridgeSettings settings = BridgeSettings::load(*store);
    store->endGroup();
    // Stopping first means a restart always begins from a stopped station, and settings that
    // disable the bridge leave it off.
    station.stop();
    if (!settings.enabled)
        return;
    QString error;
    // On failure the warning is the only trace, and no modem is attached.
    if (!station.start(settings, error)) {
        qCWarning(lcShell).noquote() << "MQTT bridge not started:" << error;
        return;
    }
    attachServicesSlot();
}

StationBridge& ServiceBridge::bridge()
{
    return station;
}

QString ServiceBridge::stateText() const
{
    if (!station.isStarted())
        return tr("The bridge is off.");
    const MqttClient* client = station.client();
    // The dropped count is narrowed to int because %n takes an int.
    const QString dropped = tr("%n message(s) dropped while the broker was away.", nullptr, int(client->dropped()));
    if (client->isConnected())
        return tr("Connected to the broker.") + " " + dropped;
    return tr("Waiting for the broker; %n message(s) kept.", nullptr, client->queued()) + " " + dropped;
}

bool ServiceBridge::eventFilter(QObject* watched, QEvent* event)
{
    // The window is added before its service is shown: look once the event
    // loop is back.
    if (event->type() == QEvent::ChildAdded)
        QTimer::singleShot(0, this, &ServiceBridge::attachServicesSlot);
    // The event is passed on to the base class unchanged, so nothing is ever filtered out.
    return QObject::eventFilter(watched, event);
}

void ServiceBridge::configureSlot()
{
    // The group stays open across the load and the save so that both use the "bridge" keys.
    store->beginGroup(Group);
    BridgeSettingsDialog dialog(BridgeSettings::load(*store), area->window());
    dialog.showState(stateText());
    if (dialog.exec() == QDialog::Accepted)
        dialog.settings().save(*store);
    store->endGroup();
    // apply opens the group itself, so it must run after endGroup, or the keys would be read under
    // a nested "bridge/bridge" group.
    if (dialog.result() == QDialog::Accepted)
        apply();
}

void ServiceBridge::attachServicesSlot()
{
    if (!station.isStarted())
        return;
    for (QMdiSubWindow* window : area->subWindowList()) {
        // Windows that hold no service widget yield null here and are skipped below.
        auto* widget = qobject_cast<AbstractServiceWidget*>(window->widget());
        AbstractService* service = widget ? widget->service() : nullptr;
        // This pass runs after every added child, so UniqueConnection keeps repeated passes from
        // connecting the same sub-service twice.
        if (service && service->subService)
            connect(service, &AbstractService::georeferencedFix, this, &ServiceBridge::georeferencedFixSlot,
                    Qt::UniqueConnection);
        // Only main services with a modem that is not yet attached go on; everything else was
        // handled above or has nothing to bridge.
        if (!service || service->subService || !service->modem || station.isAttached(service->modem))
            continue;
        const AbstractConnection* link = service->modem->connection();
        // The service shows the user data; the bridge leaves it there.
        station.attach(service->modem, BridgeTopics::linkName(link->interfaceName(), link->address()), false);
    }
}

// Looked up at each fix: the main service's modem may have been replaced,
// or the bridge restarted, since the sub-service window was opened.
void ServiceBridge::georeferencedFixSlot(const GeoreferencedFix& fix)
{
    // sender() is null when the slot is called directly, and then nothing is published.
    const auto* service = qobject_cast<AbstractService*>(sender());
    const AbstractService* main = service ? service->parentService() : nullptr;
    if (main && main->modem)
        station.publishGeoreferencedFix(main->modem, fix);
}
