#include "MainWindow.h"
#include "AbstractConnection.h"
#include "AbstractService.h"
#include "BuildIdentity.h"
#include "ConnectionDialog.h"
#include "ConnectionFactory.h"
#include "Help.h"
#include "Modem.h"
#include "ProfileDialog.h"
#include "Profiles.h"
#include "ServiceSubWindow.h"
#include "ServiceWidget.h"
#include "SettingsStore.h"
#include "ShellLog.h"
#include "SshAddress.h"
#include "SubServiceWidget.h"
#include "WindowGeometry.h"
#include "ui_MainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QSignalMapper>
#include <QUrl>

// What differs between the two kinds of sub-service a main service can show.
struct MainWindow::SubServiceKind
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
    QSignalMapper* MainWindow::*mapper;
};

const MainWindow::SubServiceKind MainWindow::channelTracking = {
    "Tracking", " Tracking", "tracking is not NULL!", "Tracking service cannot be loaded", "Removing tracking",
    "tracking",
    &AbstractService::setTrackingService, &ServiceWidget::trackingSubWindow, &ServiceWidget::setTrackingSubWindow,
    &MainWindow::subServiceMapper,
};

const MainWindow::SubServiceKind MainWindow::usblTracking = {
    "USBL Tracking", " USBL", "posplot is not NULL!", "USBLTracking service cannot be loaded", "Removing usbl tracking",
    "USBLTracking",
    &AbstractService::setUSBLTrackingService, &ServiceWidget::usblTrackingSubWindow,
    &ServiceWidget::setUSBLTrackingSubWindow, &MainWindow::usblMapper,
};

namespace {
// Marks a sub-service's sub-window with the service widget it belongs to; the
// value is only compared, never dereferenced.
const char* const OwnerProperty = "ownerServiceWidget";
const char* const ServiceWidgetProperty = "serviceWidget";

// What a profile keeps of a link's address: an SSH password is asked for again
// when the profile is loaded, never written to disk. Empty when the address
// cannot be stored without giving the password away.
QString storedAddress(const AbstractConnection& link)
{
    return link.interfaceName() == "ssh" ? SshAddress::withoutPassword(link.address()) : link.address();
}
} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    ui->setupUi(this);

    QCoreApplication::setOrganizationName("Halvane");
    QCoreApplication::setOrganizationDomain("halvane.local");
    QCoreApplication::setApplicationName("T4R OXA");
    settings = new QSettings;
    SettingsStore::prepare(*settings);

    restoreStoredGeometry();

    updateRecentProfilesMenu();
    updateWindowMenu();
    updateServiceMenu();

    serviceMapper = new QSignalMapper(this);
    subServiceMapper = new QSignalMapper(this);
    usblMapper = new QSignalMapper(this);
    connect(serviceMapper, SIGNAL(mappedObject(QObject*)), this, SIGNAL(serviceWidgetDestroyed(QObject*)));
    connect(subServiceMapper, SIGNAL(mappedObject(QObject*)), this, SIGNAL(subServiceWidgetDestroyed(QObject*)));
    connect(usblMapper, SIGNAL(mappedObject(QObject*)), this, SIGNAL(usblTrackingSubServiceWidgetDestroyed(QObject*)));
    connect(this, SIGNAL(serviceWidgetDestroyed(QObject*)), this, SLOT(serviceWidgetDestroyedSlot(QObject*)));
    connect(this, SIGNAL(subServiceWidgetDestroyed(QObject*)), this, SLOT(subServiceWidgetDestroyedSlot(QObject*)));
    connect(this, SIGNAL(usblTrackingSubServiceWidgetDestroyed(QObject*)), this,
            SLOT(usblTrackingSubServiceWidgetDestroyedSlot(QObject*)));
    connect(ui->menuService, SIGNAL(triggered(QAction*)), this, SLOT(manageService(QAction*)));
    // Titles change and windows come and go between rebuilds; rebuilding on
    // opening keeps the menu true to what is on screen.
    connect(ui->menuWindow, SIGNAL(aboutToShow()), this, SLOT(updateWindowMenu()));
    connect(ui->mdiArea, SIGNAL(subWindowActivated(QMdiSubWindow*)), this, SLOT(subWindowActivatedSlot(QMdiSubWindow*)));
    connect(ui->actionAbout, SIGNAL(triggered()), this, SLOT(showAbout()));
    connect(ui->actionT4R_OXA_Manual, SIGNAL(triggered()), this, SLOT(showManual()));
    connect(ui->actionDocumentation, SIGNAL(triggered()), this, SLOT(showModemDocumentation()));
    connect(ui->actionGaussweep_Documentation, SIGNAL(triggered()), this, SLOT(showGaussweepDocumentation()));

    setWindowTitle("T4R-OXA " + BuildIdentity::version());

    serviceCommands << "&1 Reset service"
                    << "&2 Restart modem"
                    << "&3 Drop data and terminate connection"
                    << "&4 Drop data"
                    << "&5 Drop instant message"
                    << "&6 Drop data and instant messages, terminate connection"
                    << "&7 Close acoustic connection"
                    << "&8 Reconnect now";
    connect(ui->actionCreate_new_connection, SIGNAL(triggered()), this, SLOT(createConnection()));
    connect(ui->actionSave_profile, &QAction::triggered, this, qOverload<>(&MainWindow::saveProfile));
    connect(ui->actionManage_profiles, &QAction::triggered, this, qOverload<>(&MainWindow::saveProfile));
    connect(ui->menuLoad_profile, &QMenu::triggered, this, qOverload<QAction*>(&MainWindow::loadProfile));
}

void MainWindow::restoreStoredGeometry()
{
    QPoint position = pos();
    QSize wanted = size();
    if (settings->contains("pos"))
        position = settings->value("pos").toPoint();
    if (settings->contains("size") && settings->value("size").toSize().isValid())
        wanted = settings->value("size").toSize();
    const QScreen* screen = QGuiApplication::screenAt(position);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect fitted = WindowGeometry::fit(position, wanted, screen->availableGeometry());
    move(fitted.topLeft());
    resize(fitted.size());
}

MainWindow::~MainWindow()
{
    qCDebug(lcShell) << "MainWindow desctructor";
    settings->setValue("pos", pos());
    settings->setValue("size", size());
    settings->sync();
    delete settings;
    delete ui;
}

void MainWindow::init()
{
    qCDebug(lcShell) << "MainWindow init";
    if (profileHasServices(Profiles::LastLayout))
        loadProfile(Profiles::LastLayout);
    else
        createConnection();
}

void MainWindow::createConnection()
{
    qCDebug(lcShell) << "Creating connection";
    ConnectionDialog dialog(serviceNames(), settings, this);
    if (!dialog.exec())
        return;
    AbstractService* prototype = findService(dialog.selectedService());
    if (!prototype)
        return;
    if (!createService(prototype, dialog.interfaceName(), dialog.address()))
        showError();
}

QMdiSubWindow* MainWindow::createService(AbstractService* prototype, const QString& interfaceName,
                                         const QString& address)
{
    for (AbstractService* open : loadedServices()) {
        const AbstractConnection* link = open->modem ? open->modem->connection() : nullptr;
        if (link && link->interfaceName() == interfaceName && link->address() == address) {
            lastError = "Address " + link->displayAddress() + " is busy";
            return nullptr;
        }
    }
    AbstractConnection* connection = ConnectionFactory::create(interfaceName, address);
    if (!connection) {
        qCDebug(lcShell) << "Unknown iface=" << interfaceName;
        lastError = "Can't create " + interfaceName + " connection";
        return nullptr;
    }
    AbstractService* service = prototype->createInstance();
    service->setModem(new Modem(connection));

    auto* widget = new ServiceWidget;
    liveServiceWidgets.insert(widget);
    widget->setService(service);
    connect(widget, SIGNAL(windowTitleChanged()), this, SLOT(updateWindowMenu()));
    connect(widget, SIGNAL(windowTitleChanged()), this, SLOT(updateServiceMenu()));
    QMdiSubWindow* window = addSubWindow(widget);
    connect(widget, SIGNAL(destroyed()), serviceMapper, SLOT(map()));
    serviceMapper->setMapping(widget, static_cast<QObject*>(widget));
    connect(widget, SIGNAL(toggleTracking(ServiceWidget*)), this, SLOT(toggleTrackingSlot(ServiceWidget*)));
    connect(widget, SIGNAL(toggleUSBLTracking(ServiceWidget*)), this, SLOT(toggleUSBLTrackingSlot(ServiceWidget*)));
    service->reset();
    service->focusInput();
    updateMenus();
    return window;
}

QMdiSubWindow* MainWindow::addSubWindow(AbstractServiceWidget* widget)
{
    auto* window = new ServiceSubWindow(ui->mdiArea);
    window->setWidget(widget);
    window->setAttribute(Qt::WA_DeleteOnClose);
    ui->mdiArea->addSubWindow(window);
    window->show();
    return window;
}

QList<AbstractService*> MainWindow::loadedServices() const
{
    QList<AbstractService*> result;
    for (QMdiSubWindow* window : ui->mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        auto* widget = qobject_cast<AbstractServiceWidget*>(window->widget());
        AbstractService* service = widget ? widget->service() : nullptr;
        if (!service)
            continue;
        qCDebug(lcShell) << "name=" << service->name;
        if (service->name != "Tracking" && service->name != "USBL Tracking")
            result << service;
    }
    return result;
}

QList<ServiceWidget*> MainWindow::mainServiceWidgets() const
{
    QList<ServiceWidget*> result;
    for (QMdiSubWindow* window : ui->mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        auto* widget = qobject_cast<ServiceWidget*>(window->widget());
        if (widget && widget->service() && !widget->service()->parentService())
            result << widget;
    }
    return result;
}

QStringList MainWindow::serviceNames()
{
    QStringList names;
    for (const ServiceCatalog::Entry& entry : catalog.entries())
        if (!entry.subService)
            names << entry.name;
    return names;
}

AbstractService* MainWindow::findService(const QString& name)
{
    for (const ServiceCatalog::Entry& entry : catalog.entries()) {
        qCDebug(lcShell) << "comparing " << entry.name << " and " << name;
        if (entry.name.compare(name, Qt::CaseInsensitive) == 0)
            return catalog.prototype(entry);
    }
    return nullptr;
}

void MainWindow::toggleTrackingSlot(ServiceWidget* widget)
{
    toggleSubService(widget, channelTracking);
}

void MainWindow::toggleUSBLTrackingSlot(ServiceWidget* widget)
{
    toggleSubService(widget, usblTracking);
}

void MainWindow::toggleSubService(ServiceWidget* widget, const SubServiceKind& kind)
{
    if (QMdiSubWindow* open = (widget->*kind.window)()) {
        qCDebug(lcShell) << kind.openMessage;
        open->close();
        updateMenus();
        return;
    }
    AbstractService* prototype = findService(kind.prototypeName);
    if (!prototype) {
        qCDebug(lcShell) << kind.missingMessage;
        return;
    }
    AbstractService* sub = prototype->createInstance();
    (widget->service()->*kind.attach)(sub);
    auto* subWidget = new SubServiceWidget;
    subWidget->setService(sub);
    subWidget->setWindowTitle(widget->title() + kind.titleSuffix);
    qCDebug(lcShell) << "Window title: " << subWidget->windowTitle();
    connect(subWidget, SIGNAL(windowTitleChanged()), this, SLOT(updateWindowMenu()));
    connect(subWidget, SIGNAL(windowTitleChanged()), this, SLOT(updateServiceMenu()));
    QMdiSubWindow* window = addSubWindow(subWidget);
    window->setProperty(OwnerProperty, QVariant::fromValue(reinterpret_cast<quintptr>(widget)));
    QSignalMapper* mapper = this->*kind.mapper;
    connect(subWidget, SIGNAL(destroyed()), mapper, SLOT(map()));
    mapper->setMapping(subWidget, static_cast<QObject*>(widget));
    (widget->*kind.setWindow)(window);
    sub->reset();
    updateMenus();
}

void MainWindow::serviceWidgetDestroyedSlot(QObject* widget)
{
    qCDebug(lcShell) << Q_FUNC_INFO;
    liveServiceWidgets.remove(widget);
    const QVariant owner = QVariant::fromValue(reinterpret_cast<quintptr>(widget));
    for (QMdiSubWindow* window : ui->mdiArea->subWindowList()) {
        if (window->property(OwnerProperty) != owner)
            continue;
        auto* sub = qobject_cast<AbstractServiceWidget*>(window->widget());
        const bool usbl = sub && sub->service() && sub->service()->name == usblTracking.prototypeName;
        qCDebug(lcShell) << (usbl ? usblTracking.removingMessage : channelTracking.removingMessage);
        window->close();
    }
    updateMenus();
}

void MainWindow::subServiceWidgetDestroyedSlot(QObject* widget)
{
    qCDebug(lcShell) << Q_FUNC_INFO;
    subServiceWidgetDestroyed(widget, channelTracking);
}

void MainWindow::usblTrackingSubServiceWidgetDestroyedSlot(QObject* widget)
{
    qCDebug(lcShell) << Q_FUNC_INFO;
    subServiceWidgetDestroyed(widget, usblTracking);
}

void MainWindow::subServiceWidgetDestroyed(QObject* widget, const SubServiceKind& kind)
{
    if (liveServiceWidgets.contains(widget))
        (static_cast<ServiceWidget*>(widget)->*kind.setWindow)(nullptr);
    updateMenus();
}

void MainWindow::updateMenus()
{
    updateWindowMenu();
    updateServiceMenu();
}

void MainWindow::updateServiceMenu()
{
    ui->menuService->clear();
    const QList<ServiceWidget*> widgets = mainServiceWidgets();
    if (widgets.size() < 2) {
        for (const QString& command : serviceCommands)
            ui->menuService->addAction(command)->setEnabled(!widgets.isEmpty());
        return;
    }
    QList<ServiceWidget*> sorted = widgets;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](ServiceWidget* a, ServiceWidget* b) { return a->windowTitle() < b->windowTitle(); });
    for (ServiceWidget* widget : sorted) {
        QMenu* menu = ui->menuService->addMenu(widget->windowTitle());
        // The sub-menu acts on its own service, even when two windows share a title.
        menu->setProperty(ServiceWidgetProperty, QVariant::fromValue<QObject*>(widget));
        for (const QString& command : serviceCommands)
            menu->addAction(command);
    }
}

void MainWindow::manageService(QAction* action)
{
    auto* menu = qobject_cast<QMenu*>(action->parent());
    QObject* target = menu ? menu->property(ServiceWidgetProperty).value<QObject*>() : nullptr;
    for (ServiceWidget* widget : mainServiceWidgets())
        if (!target || widget == target)
            manageService(widget->service(), action->text());
}

void MainWindow::manageService(AbstractService* service, const QString& command)
{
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
    if (index >= 0)
        (service->*operations.at(index))();
}

void MainWindow::showError()
{
    QMessageBox box(this);
    box.setText("Error");
    box.setInformativeText("<b>" + lastError + "</b>");
    box.exec();
}

void MainWindow::focusWindow(QAction* action)
{
    QObject* target = action->data().value<QObject*>();
    for (QMdiSubWindow* window : ui->mdiArea->subWindowList()) {
        if (window == target) {
            window->setFocus();
            window->showNormal();
            window->raise();
        }
    }
}

void MainWindow::showAbout()
{
    QMessageBox box(this);
    box.setWindowTitle("About");
    box.setText(QString("T4R modem demonstration software") + "\n\nVersion: " + BuildIdentity::version()
                + "\n\nBuild info: " + BuildIdentity::buildTime() + "\n(" + BuildIdentity::vcsInfo() + ")");
    box.setInformativeText("<b>Halvane Marine Acoustics<br>7 Quay Street<br>Port Alder</b>");
    box.exec();
}

void MainWindow::showGaussweepDocumentation()
{
    showDocumentation("Gaussweep Documentation", "/gsweep-html/index.html");
}

void MainWindow::showManual()
{
    showDocumentation("T4R-OXA Manual", "/manual-html/index.html");
}

void MainWindow::showModemDocumentation()
{
    showDocumentation("T4R Modem Documentation", "/doc-html/index.html");
}

void MainWindow::showDocumentation(const QString& title, const QString& startPage)
{
    Help* help = new Help;
    help->setAttribute(Qt::WA_DeleteOnClose);
    help->setWindowTitle(title);
    QUrl url = QUrl::fromLocalFile(QDir::fromNativeSeparators(QCoreApplication::applicationDirPath() + startPage));
    url.setFragment("CHILD_LINKS");
    help->setSource(url.toString());
    help->show();
}

void MainWindow::subWindowActivatedSlot(QMdiSubWindow*)
{
    ui->actionResetService->setEnabled(true);
    ui->actionResetModem->setEnabled(true);
    ui->actionCloseAcousticConnection->setEnabled(true);
}

void MainWindow::updateWindowMenu()
{
    ui->menuWindow->clear();
    QAction* closeAll = ui->menuWindow->addAction("Close all", this, SLOT(closeAllSubWindows()));
    ui->menuWindow->addSeparator();

    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : ui->mdiArea->subWindowList())
        if (window->widget())
            windows << window;
    if (windows.isEmpty()) {
        closeAll->setEnabled(false);
        return;
    }
    std::stable_sort(windows.begin(), windows.end(), [](QMdiSubWindow* a, QMdiSubWindow* b) {
        return a->widget()->windowTitle() < b->widget()->windowTitle();
    });
    for (QMdiSubWindow* window : windows) {
        QAction* action = ui->menuWindow->addAction(window->widget()->windowTitle());
        // The entry brings up its own window, even when two windows share a title.
        action->setData(QVariant::fromValue<QObject*>(window));
        connect(action, &QAction::triggered, this, [this, action] { focusWindow(action); });
    }
}

void MainWindow::closeAllSubWindows()
{
    // Deleting a service's window takes its sub-service windows along, and
    // they may still be further down the list.
    QList<QPointer<QMdiSubWindow>> windows;
    for (QMdiSubWindow* window : ui->mdiArea->subWindowList())
        windows << window;
    for (const QPointer<QMdiSubWindow>& window : windows) {
        if (!window)
            continue;
        window->close();
        delete window.data();
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    qCDebug(lcShell) << Q_FUNC_INFO;
    if (loadedServices().isEmpty()) {
        qCDebug(lcShell) << "No loaded services";
        removeProfile(Profiles::LastLayout);
    } else {
        qCDebug(lcShell) << "Saving loaded services";
        saveProfile(Profiles::LastLayout);
    }
    event->accept();
}

void MainWindow::saveProfile()
{
    ProfileDialog dialog(settings, this);
    if (dialog.exec()) {
        if (dialog.action() == "save")
            saveProfile(dialog.profileName());
        else if (dialog.action() == "load")
            loadProfile(dialog.profileName());
    }
    updateRecentProfilesMenu();
}

void MainWindow::loadProfile(QAction* action)
{
    loadProfile(action->text());
}

void MainWindow::saveProfile(const QString& name)
{
    qCDebug(lcShell) << "Saving profile " << name;
    settings->beginGroup(name);
    settings->beginWriteArray("services");
    int index = 0;
    for (QMdiSubWindow* window : ui->mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        auto* widget = qobject_cast<ServiceWidget*>(window->widget());
        if (!widget || !widget->service() || widget->service()->parentService()
            || storedAddress(*widget->service()->modem->connection()).isEmpty()) {
            qCDebug(lcShell) << "Service is unsavable";
            continue;
        }
        settings->setArrayIndex(index++);
        saveServiceEntry(window, widget);
    }
    settings->endArray();
    settings->endGroup();
    settings->sync();
}

void MainWindow::saveServiceEntry(QMdiSubWindow* window, ServiceWidget* widget)
{
    const AbstractService* service = widget->service();
    const AbstractConnection* link = service->modem->connection();
    qCDebug(lcShell) << "Saving " << service->name;
    settings->setValue("name", service->name);
    // The connection's own name, so that RS485 and the mock link come back as
    // what they were.
    settings->setValue("interface", link->interfaceName());
    settings->setValue("address", storedAddress(*link));
    settings->setValue("pos", window->pos());
    settings->setValue("size", window->size());
    for (const SubServiceKind* kind : { &channelTracking, &usblTracking }) {
        const QString key = kind->profileKey;
        // An entry without the window clears what an older save kept at this index.
        if (QMdiSubWindow* sub = (widget->*kind->window)()) {
            settings->setValue(key, true);
            settings->setValue(key + "_pos", sub->pos());
            settings->setValue(key + "_size", sub->size());
        } else {
            settings->remove(key);
            settings->remove(key + "_pos");
            settings->remove(key + "_size");
        }
    }
}

void MainWindow::loadProfile(const QString& name)
{
    // Read whole before anything opens: an error box or a password question
    // runs the event loop, which must not find the store inside the group.
    qCDebug(lcShell) << "Loading " << name;
    const QList<QVariantMap> entries = Profiles::entries(*settings, name);

    closeAllSubWindows();
    for (const QVariantMap& entry : entries)
        loadServiceEntry(entry);
}

void MainWindow::loadServiceEntry(const QVariantMap& entry)
{
    AbstractService* prototype = findService(entry.value("name").toString());
    if (!prototype)
        return;
    const QString interfaceName = entry.value("interface").toString();
    const QString address = profileAddress(interfaceName, entry.value("address").toString());
    if (address.isNull())
        return;
    QMdiSubWindow* window = createService(prototype, interfaceName, address);
    if (!window) {
        showError();
        return;
    }
    auto* widget = static_cast<ServiceWidget*>(window->widget());
    for (const SubServiceKind* kind : { &channelTracking, &usblTracking }) {
        const QString key = kind->profileKey;
        if (!entry.contains(key))
            continue;
        toggleSubService(widget, *kind);
        if (QMdiSubWindow* sub = (widget->*kind->window)())
            placeSubWindow(sub, entry, key + "_");
    }
    placeSubWindow(window, entry, QString());
}

// The store may hold anything: a sub-window goes where its entry says only
// as far as it stays inside the MDI area.
void MainWindow::placeSubWindow(QMdiSubWindow* window, const QVariantMap& entry, const QString& prefix)
{
    const QVariant position = entry.value(prefix + "pos");
    const QVariant size = entry.value(prefix + "size");
    if (!position.isValid() && !size.isValid())
        return;
    const QSize wanted = size.toSize().isValid() ? size.toSize() : window->size();
    const QRect fitted = WindowGeometry::fit(position.isValid() ? position.toPoint() : window->pos(), wanted,
                                             subWindowArea(), WindowGeometry::SubWindowMinimumSize);
    window->move(fitted.topLeft());
    window->resize(fitted.size());
}

// The MDI area's visible part; before the window is shown, the screen's.
QRect MainWindow::subWindowArea() const
{
    if (ui->mdiArea->isVisible())
        return QRect(QPoint(0, 0), ui->mdiArea->viewport()->size());
    const QScreen* screen = QGuiApplication::primaryScreen();
    return QRect(QPoint(0, 0), screen ? screen->availableGeometry().size() : WindowGeometry::MinimumSize);
}

// The address to open for a profile entry: an SSH address saved without its
// password gets one from the user. Null when the user declines.
QString MainWindow::profileAddress(const QString& interfaceName, const QString& address)
{
    if (interfaceName != "ssh" || !SshAddress::lacksPassword(address))
        return address;
    bool ok = false;
    const QString password = QInputDialog::getText(this, tr("SSH password"), tr("Password for %1:").arg(address),
                                                   QLineEdit::Password, QString(), &ok);
    if (!ok) {
        qCDebug(lcShell) << "No password given for" << address;
        return QString();
    }
    return SshAddress::withPassword(address, password);
}

void MainWindow::removeProfile(const QString& name)
{
    Profiles::remove(*settings, name);
}

bool MainWindow::profileHasServices(const QString& name)
{
    settings->beginGroup(name);
    const int count = settings->beginReadArray("services");
    settings->endArray();
    settings->endGroup();
    return count > 0;
}

void MainWindow::updateRecentProfilesMenu()
{
    ui->menuLoad_profile->clear();
    for (const QString& name : Profiles::names(*settings))
        ui->menuLoad_profile->addAction(name);
    ui->menuLoad_profile->setEnabled(!ui->menuLoad_profile->actions().isEmpty());
}
