/*
 * Builds the Service menu from the main-service windows in the MDI area and runs its entries.
 * update lists the commands flat when at most one main service is open, disabled when none is, and
 * otherwise adds one sub-menu per service, sorted by title and tagged with its widget. trigger
 * finds the tagged sub-menu of the chosen action and runs the command on that widget only, or on
 * every main service when the action has no tag. The restart entry goes through a confirmation and
 * reports its own result, while every other entry maps by its position to an AbstractService
 * operation.
 */
#include "ServiceMenu.h"
#include "AbstractService.h"
#include "ModemProtocol.h"
#include "ServiceWidget.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>

namespace {
const char* const ServiceWidgetProperty = "serviceWidget";
// Index 1 is "&2 Restart modem" in serviceCommands and restartModem in the operation list of run.
const int RestartCommand = 1;
} // namespace

// run maps each text to an operation by its position, so this order must match the list in run
// entry for entry.
const QStringList ServiceMenu::serviceCommands = {
    "&1 Reset service",
    "&2 Restart modem",
    "&3 Drop data and terminate connection",
    "&4 Drop data",
    "&5 Drop instant message",
    "&6 Drop data and instant messages, terminate connection",
    "&7 Close acoustic connection",
    "&8 Reconnect now",
};

ServiceMenu::ServiceMenu(QMenu* menu, QMdiArea* area, QObject* parent)
    : QObject(parent)
    , menu(menu)
    , area(area)
{
}

void ServiceMenu::update()
{
    menu->clear();
    const QList<ServiceWidget*> widgets = mainServiceWidgets();
    if (widgets.size() < 2) {
        // A flat entry's menu carries no widget tag, so trigger runs it on every main service, of
        // which there is at most one here.
        for (const QString& command : serviceCommands)
            menu->addAction(command)->setEnabled(!widgets.isEmpty());
        return;
    }
    QList<ServiceWidget*> sorted = widgets;
    // Equal titles keep their creation order, because the sort is stable and the list comes in
    // creation order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](ServiceWidget* a, ServiceWidget* b) { return a->windowTitle() < b->windowTitle(); });
    for (ServiceWidget* widget : sorted) {
        QMenu* sub = menu->addMenu(widget->windowTitle());
        // The sub-menu acts on its own service, even when two windows share a title.
        sub->setProperty(ServiceWidgetProperty, QVariant::fromValue<QObject*>(widget));
        for (const QString& command : serviceCommands)
            sub->addAction(command);
    }
}

void ServiceMenu::trigger(QAction* action) const
{
    // QMenu::addAction makes the menu the action's parent, which is how the action leads back to
    // its sub-menu and its tag.
    auto* owner = qobject_cast<QMenu*>(action->parent());
    QObject* target = owner ? owner->property(ServiceWidgetProperty).value<QObject*>() : nullptr;
    for (ServiceWidget* widget : mainServiceWidgets()) {
        if (target && widget != target)
            continue;
        // The restart is matched by its text and sent through restart; every other command goes
        // through run.
        if (action->text() == serviceCommands.at(RestartCommand))
            restart(widget);
        else
            run(widget->service(), action->text());
    }
}

// A restart ends the acoustic link and whatever the modem still holds: the
// operator confirms it, and the window says whether the modem was told.
void ServiceMenu::restart(ServiceWidget* widget) const
{
    const QString title = widget->windowTitle();
    const auto answer = QMessageBox::question(
        area->window(), tr("Restart modem"),
        tr("Restart the modem of \"%1\"? Its acoustic link drops and the data it still holds are lost.").arg(title),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // The command's own sending, for its result: the menu's operation says nothing.
    if (widget->service()->sendBackEscSeq(ModemProtocol::RestartCommand))
        widget->setStatusBar(tr("Restart command sent to the modem"));
    else
        QMessageBox::warning(area->window(), tr("Restart modem"),
                             tr("The modem of \"%1\" was not restarted: it is not linked, or busy in command mode.")
                                 .arg(title));
}

void ServiceMenu::run(AbstractService* service, const QString& command)
{
    // Same order as serviceCommands, so index i here is the operation of the i-th command text.
    const QList<void (AbstractService::*)()> operations = {
        &AbstractService::reset,
        &AbstractService::restartModem,
        &AbstractService::dropDataAndTerminateConnection,
        &AbstractService::dropData,
        &AbstractService::dropInstantMessage,
        &AbstractService::dropAllAndTerminateConnection,
        &AbstractService::closeAcousticConnection,
        &AbstractService::reconnectNow,
    };
    const int index = serviceCommands.indexOf(command);
    // A text that is not among the commands gives index -1, and nothing runs.
    if (index >= 0)
        (service->*operations.at(index))();
}

QList<ServiceWidget*> ServiceMenu::mainServiceWidgets() const
{
    QList<ServiceWidget*> result;
    for (QMdiSubWindow* window : area->subWindowList(QMdiArea::CreationOrder)) {
        auto* widget = qobject_cast<ServiceWidget*>(window->widget());
        // A main service is one with a service and no parent service; sub-service windows and
        // other windows are left out.
        if (widget && widget->service() && !widget->service()->parentService())
            result << widget;
    }
    return result;
}
