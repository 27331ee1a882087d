/*
 * Hosts every service window in an MDI area and ties together the connection dialog, the service
 * registry, the sub-service windows, the profiles and the menus. A service is made by the registry
 * from a prototype found by name; it is then placed in a ServiceWidget inside a sub-window, and
 * the menus are rebuilt. Profiles save the open windows in creation order and reopen them entry by
 * entry, together with their sub-service windows and geometry. At start, init reopens the last
 * layout or asks for a connection; on close, the last layout is saved or removed.
 */
#include "MainWindow.h"
#include "AboutBox.h"
#include "AbstractService.h"
#include "BuildIdentity.h"
#include "ConnectionDialog.h"
#include "Help.h"
#include "ProfileDialog.h"
#include "Profiles.h"
#include "ServiceMenu.h"
#include "ServiceSubWindow.h"
#include "ServiceWidget.h"
#include "ShellLog.h"
#include "SubServiceController.h"
#include "WindowGeometry.h"
#include "WindowMenu.h"
#include "ui_MainWindow.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QStatusBar>

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    connect(ui->actionExit, &QAction::triggered, this, &QWidget::close);
    // Geometry is restored from the profiles before the menus and sub-services are built.
    profiles.restoreGeometry(this);
    windowMenu = new WindowMenu(ui->menuWindow, ui->mdiArea, this);
    serviceMenu = new ServiceMenu(ui->menuService, ui->mdiArea, this);

    updateRecentProfilesMenu();
    updateWindowMenu();
    // The Service menu stays empty until a service first comes or goes; kept
    // so on purpose.

    subServices = new SubServiceController(registry, ui->mdiArea, this);
    // The controller's destruction signals are re-emitted through this window's own signals, which
    // lead to the slots below, all of which rebuild the menus.
    connect(subServices, &SubServiceController::serviceWidgetDestroyedMapped, this,
            &MainWindow::serviceWidgetDestroyed);
    connect(subServices, &SubServiceController::subServiceWidgetDestroyedMapped, this,
            &MainWindow::subServiceWidgetDestroyed);
    connect(subServices, &SubServiceController::usblTrackingSubServiceWidgetDestroyedMapped, this,
            &MainWindow::usblTrackingSubServiceWidgetDestroyed);
    connect(subServices, &SubServiceController::windowsChanged, this, &MainWindow::updateMenus);
    connect(this, &MainWindow::serviceWidgetDestroyed, this, &MainWindow::serviceWidgetDestroyedSlot);
    connect(this, &MainWindow::subServiceWidgetDestroyed, this, &MainWindow::subServiceWidgetDestroyedSlot);
    connect(this, &MainWindow::usblTrackingSubServiceWidgetDestroyed, this,
            &MainWindow::usblTrackingSubServiceWidgetDestroyedSlot);
    // One handler serves every action of the Service menu; ServiceMenu works out what the action
    // means.
    connect(ui->menuService, &QMenu::triggered, this, qOverload<QAction*>(&MainWindow::manageService));
    // Titles change and windows come and go between rebuilds; rebuilding on
    // opening keeps the menu true to what is on screen.
    connect(ui->menuWindow, &QMenu::aboutToShow, this, &MainWindow::updateWindowMenu);
    connect(ui->mdiArea, &QMdiArea::subWindowActivated, this, &MainWindow::subWindowActivatedSlot);
    connect(ui->actionAbout, &QAction::triggered, this, &MainWindow::showAbout);
    connect(ui->actionT4R_OXA_Manual, &QAction::triggered, this, &MainWindow::showManual);
    connect(ui->actionDocumentation, &QAction::triggered, this, &MainWindow::showModemDocumentation);
    connect(ui->actionGaussweep_Documentation, &QAction::triggered, this, &MainWindow::showGaussweepDocumentation);

    setWindowTitle("T4R-OXA " + BuildIdentity::version());

    connect(ui->actionCreate_new_connection, &QAction::triggered, this, &MainWindow::createConnection);
    // Save profile and Manage profiles both open the same profile dialog.
    connect(ui->actionSave_profile, &QAction::triggered, this, qOverload<>(&MainWindow::saveProfile));
    connect(ui->actionManage_profiles, &QAction::triggered, this, qOverload<>(&MainWindow::saveProfile));
    connect(ui->menuLoad_profile, &QMenu::triggered, this, qOverload<QAction*>(&MainWindow::loadProfile));
    // Made last, when the MDI area is fully set up, with the same settings store as the profiles.
    bridge = new ServiceBridge(ui->mdiArea, ui->actionMqtt_bridge, profiles.settings(), this);
}

MainWindow::~MainWindow()
{
    qCDebug(lcShell) << "MainWindow desctructor";
    // The sub-windows go later, in QWidget's destructor, when nothing of this
    // class may be called any more; the string connections this replaced
    // found no slot then, and these must find none either.
    ui->mdiArea->disconnect(this);
    // Widgets without a content widget are skipped.
    for (QMdiSubWindow* window : ui->mdiArea->subWindowList())
        if (window->widget())
            window->widget()->disconnect(this);
    // Deleted before the geometry is saved, while the MDI area still exists.
    delete subServices;
    profiles.saveGeometry(this);
}

void MainWindow::init()
{
    qCDebug(lcShell) << "MainWindow init";
    // A last layout without any services falls through to the connection dialog, so the program
    // never starts empty without asking.
    if (profileHasServices(Profiles::LastLayout))
        loadProfile(Profiles::LastLayout);
    else
        createConnection();
}

void MainWindow::createConnection()
{
    qCDebug(lcShell) << "Creating connection";
    ConnectionDialog dialog(serviceNames(), profiles.settings(), this);
    // exec returns 0 when the dialog is cancelled.
    if (!dialog.exec())
        return;
    AbstractService* prototype = findService(dialog.selectedService());
    if (!prototype)
        return;
    // On failure the registry has left its reason in lastError, which showError displays.
    if (!createService(prototype, dialog.interfaceName(), dialog.address()))
        showError();
}

QMdiSubWindow* MainWindow::createService(AbstractService* prototype, const QString& interfaceName,
                                         const QString& address)
{
    // The registry is given the services that are already open, Tracking ones excluded, along with
    // lastError to fill in on failure.
    AbstractService* service = registry.createService(prototype, interfaceName, address, loadedServices(), lastError);
    if (!service)
        return nullptr;
    auto* widget = new ServiceWidget;
    subServices->watch(widget);
    widget->setService(service);
    connect(widget, &AbstractServiceWidget::windowTitleChanged, this, &MainWindow::updateMenus);
    QMdiSubWindow* window = ServiceSubWindow::open(ui->mdiArea, widget);
    connect(widget, &ServiceWidget::toggleTracking, this, &MainWindow::toggleTrackingSlot);
    connect(widget, &ServiceWidget::toggleUSBLTracking, this, &MainWindow::toggleUSBLTrackingSlot);
    // Reset and focus come after the window is open, so the service starts visible and ready for
    // input.
    service->reset();
    service->focusInput();
    updateMenus();
    return window;
}

QList<AbstractService*> MainWindow::loadedServices() const
{
    QList<AbstractService*> result;
    // Creation order makes saved profiles reopen windows in the order they were first opened.
    for (QMdiSubWindow* window : ui->mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        auto* widget = qobject_cast<AbstractServiceWidget*>(window->widget());
        AbstractService* service = widget ? widget->service() : nullptr;
        if (!service)
            continue;
        qCDebug(lcShell) << "name=" << service->name;
        // Tracking and USBL Tracking windows are sub-services of another service; they are saved
        // as part of that service's entry, not as entries of their own.
        if (service->name != "Tracking" && service->name != "USBL Tracking")
            result << service;
    }
    return result;
}

QStringList MainWindow::serviceNames()
{
    return registry.serviceNames();
}

AbstractService* MainWindow::findService(const QString& name)
{
    return registry.findService(name);
}

void MainWindow::toggleTrackingSlot(ServiceWidget* widget)
{
    subServices->toggle(widget, SubServiceController::channelTracking);
}

void MainWindow::toggleUSBLTrackingSlot(ServiceWidget* widget)
{
    subServices->toggle(widget, SubServiceController::usblTracking);
}

void MainWindow::serviceWidgetDestroyedSlot(QObject*)
{
    qCDebug(lcShell) << Q_FUNC_INFO;
    updateMenus();
}

void MainWindow::subServiceWidgetDestroyedSlot(QObject*)
{
    qCDebug(lcShell) << Q_FUNC_INFO;
    updateMenus();
}

void MainWindow::usblTrackingSubServiceWidgetDestroyedSlot(QObject*)
{
    qCDebug(lcShell) << Q_FUNC_INFO;
    updateMenus();
}

void MainWindow::updateMenus()
{
    updateWindowMenu();
    updateServiceMenu();
}

void MainWindow::updateServiceMenu()
{
    serviceMenu->update();
}

void MainWindow::manageService(QAction* action)
{
    serviceMenu->trigger(action);
}

void MainWindow::manageService(AbstractService* service, const QString& command)
{
    ServiceMenu::run(service, command);
}

void MainWindow::showError()
{
    QMessageBox box(this);
    box.setText("Error");
    // lastError is shown in bold as the informative text under the fixed "Error" heading.
    box.setInformativeText("<b>" + lastError + "</b>");
    box.exec();
}

void MainWindow::focusWindow(QAction* action)
{
    windowMenu->focus(action);
}

void MainWindow::showAbout()
{
    AboutBox::exec(this);
}

void MainWindow::showGaussweepDocumentation()
{
    Help::open("Gaussweep Documentation", "/gsweep-html/index.html");
}

void MainWindow::showManual()
{
    Help::open("T4R-OXA Manual", "/manual-html/index.html");
}

void MainWindow::showModemDocumentation()
{
    Help::open("T4R Modem Documentation", "/doc-html/index.html");
}

void MainWindow::subWindowActivatedSlot(QMdiSubWindow*)
{
    ui->actionResetService->setEnabled(true);
    ui->actionResetModem->setEnabled(true);
    ui->actionCloseAcousticConnection->setEnabled(true);
}

void MainWindow::updateWindowMenu()
{
    windowMenu->update();
}

void MainWindow::closeAllSubWindows()
{
    windowMenu->closeAll();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    qCDebug(lcShell) << Q_FUNC_INFO;
    // With no services open, the last layout is removed rather than saved empty, so the next start
    // opens the connection dialog.
    if (loadedServices().isEmpty()) {
        qCDebug(lcShell) << "No loaded services";
        removeProfile(Profiles::LastLayout);
    } else {
        qCDebug(lcShell) << "Saving loaded services";
        saveProfile(Profiles::LastLayout);
    }
    // Closing is never refused.
    event->accept();
}

void MainWindow::saveProfile()
{
    ProfileDialog dialog(profiles.settings(), this);
    if (dialog.exec()) {
        if (dialog.action() == "save")
            reportSaved(dialog.profileName());
        else if (dialog.action() == "load")
            loadProfile(dialog.profileName());
    }
    // Rebuilt after any end of the dialog, since profiles may have been saved or removed there.
    updateRecentProfilesMenu();
}

void MainWindow::reportSaved(const QString& name)
{
    // Failure is reported only when the settings store cannot be written; success shows a status
    // message for 5000 ms.
    if (profiles.save(name, ui->mdiArea->subWindowList(QMdiArea::CreationOrder))) {
        constexpr int SavedMessageMs = 5000;
        statusBar()->showMessage(tr("Profile \"%1\" saved").arg(name), SavedMessageMs);
        return;
    }
    lastError = tr("Profile \"%1\" could not be saved: the settings store cannot be written").arg(name);
    showError();
}

void MainWindow::loadProfile(QAction* action)
{
    // The menu actions are named after their profiles by updateRecentProfilesMenu, so the action
    // text is the profile name.
    loadProfile(action->text());
}

void MainWindow::saveProfile(const QString& name)
{
    // Unlike reportSaved, this gives no report on failure; it is used for the last layout at
    // close.
    profiles.save(name, ui->mdiArea->subWindowList(QMdiArea::CreationOrder));
}

void MainWindow::loadProfile(const QString& name)
{
    // Read whole before anything opens: an error box or a password question
    // runs the event loop, which must not find the store inside the group.
    qCDebug(lcShell) << "Loading " << name;
    const QList<QVariantMap> entries = profiles.entries(name);

    // The current windows are closed only after the entries are read, so loading a profile
    // replaces what is on screen.
    closeAllSubWindows();
    for (const QVariantMap& entry : entries)
        loadServiceEntry(entry);
}

void MainWindow::loadServiceEntry(const QVariantMap& entry)
{
    // An entry naming a service that is not registered is skipped without a message.
    AbstractService* prototype = findService(entry.value("name").toString());
    if (!prototype)
        return;
    const QString interfaceName = entry.value("interface").toString();
    const QString address = ProfileStore::addressToOpen(this, interfaceName, entry.value("address").toString());
    // A null address skips the entry quietly, unlike a failed createService, which shows an error.
    if (address.isNull())
        return;
    QMdiSubWindow* window = createService(prototype, interfaceName, address);
    // A failing entry shows its error, and the remaining entries still load.
    if (!window) {
        showError();
        return;
    }
    // createService always puts a ServiceWidget into the window, so the cast matches what is
    // there.
    auto* widget = static_cast<ServiceWidget*>(window->widget());
    widget->setRecording(entry.value("record").toBool());
    // Each sub-service kind whose key appears in the entry is opened again, and its window is
    // placed from the values whose keys start with that key and an underscore.
    for (const SubServiceController::Kind* kind : SubServiceController::kinds) {
        const QString key = kind->profileKey;
        if (!entry.contains(key))
            continue;
        subServices->toggle(widget, *kind);
        if (QMdiSubWindow* sub = (widget->*kind->window)())
            WindowGeometry::place(sub, entry, key + "_", WindowGeometry::subWindowArea(ui->mdiArea));
    }
    // The main window of the service is placed last, from the values that have no prefix.
    WindowGeometry::place(window, entry, QString(), WindowGeometry::subWindowArea(ui->mdiArea));
}

void MainWindow::removeProfile(const QString& name)
{
    profiles.remove(name);
}

bool MainWindow::profileHasServices(const QString& name)
{
    return profiles.hasServices(name);
}

void MainWindow::updateRecentProfilesMenu()
{
    ui->menuLoad_profile->clear();
    for (const QString& name : profiles.names())
        ui->menuLoad_profile->addAction(name);
    // With no saved profiles, the Load menu is disabled instead of opening empty.
    ui->menuLoad_profile->setEnabled(!ui->menuLoad_profile->actions().isEmpty());
}
