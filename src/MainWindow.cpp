#include "MainWindow.h"
#include "AbstractConnection.h"
#include "AbstractService.h"
#include "BuildInfo.h"
#include "ConnectionDialog.h"
#include "ConnectionFactory.h"
#include "Help.h"
#include "Modem.h"
#include "ServiceSubWindow.h"
#include "ServiceWidget.h"
#include "ShellLog.h"
#include "SubServiceWidget.h"
#include "WindowGeometry.h"
#include "ui_MainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPluginLoader>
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
    void (AbstractService::*attach)(AbstractService*);
    QMdiSubWindow* (ServiceWidget::*window)() const;
    void (ServiceWidget::*setWindow)(QMdiSubWindow*);
    QSignalMapper* MainWindow::*mapper;
};

const MainWindow::SubServiceKind MainWindow::channelTracking = {
    "Tracking", " Tracking", "tracking is not NULL!", "Tracking service cannot be loaded", "Removing tracking",
    &AbstractService::setTrackingService, &ServiceWidget::trackingSubWindow, &ServiceWidget::setTrackingSubWindow,
    &MainWindow::subServiceMapper,
};

const MainWindow::SubServiceKind MainWindow::usblTracking = {
    "USBL Tracking", " USBL", "posplot is not NULL!", "USBLTracking service cannot be loaded", "Removing usbl tracking",
    &AbstractService::setUSBLTrackingService, &ServiceWidget::usblTrackingSubWindow,
    &ServiceWidget::setUSBLTrackingSubWindow, &MainWindow::usblMapper,
};

namespace {
// Marks a sub-service's sub-window with the service widget it belongs to; the
// value is only compared, never dereferenced.
const char* const OwnerProperty = "ownerServiceWidget";
const char* const ServiceWidgetProperty = "serviceWidget";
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

    restoreStoredGeometry();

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

    setWindowTitle(QString("T4R-OXA ") + OXA_VERSION);

    serviceCommands << "&1 Reset service"
                    << "&2 Restart modem"
                    << "&3 Drop data and terminate connection"
                    << "&4 Drop data"
                    << "&5 Drop instant message"
                    << "&6 Drop data and instant messages, terminate connection"
                    << "&7 Close acoustic connection";
    connect(ui->actionCreate_new_connection, SIGNAL(triggered()), this, SLOT(createConnection()));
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
            lastError = "Address " + address + " is busy";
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

QList<QObject*> MainWindow::loadServices()
{
    if (!services.isEmpty())
        return services;
    QDir dir(QCoreApplication::applicationDirPath());
    // Without the folder there is no service; the program's own folder holds
    // other libraries, which are no business of the service list.
    if (!dir.cd("services"))
        return services;
    for (const QString& file : dir.entryList(QDir::Files, QDir::Unsorted)) {
        qCDebug(lcShell) << "Trying to load " << file;
        QPluginLoader loader(dir.absoluteFilePath(file));
        QObject* root = loader.instance();
        if (!root) {
            qCDebug(lcShell) << loader.errorString();
            continue;
        }
        if (!qobject_cast<AbstractService*>(root)) {
            qCDebug(lcShell) << "Not a service, skipped: " << file;
            continue;
        }
        qCDebug(lcShell) << "Found service!";
        services << root;
    }
    return services;
}

QStringList MainWindow::serviceNames()
{
    if (!names.isEmpty())
        return names;
    for (QObject* root : loadServices()) {
        auto* service = qobject_cast<AbstractService*>(root);
        if (!service->subService)
            names << service->name;
    }
    return names;
}

AbstractService* MainWindow::findService(const QString& name)
{
    for (QObject* root : loadServices()) {
        auto* service = qobject_cast<AbstractService*>(root);
        qCDebug(lcShell) << "comparing " << service->name << " and " << name;
        if (service->name.compare(name, Qt::CaseInsensitive) == 0)
            return service;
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
    box.setText(QString("T4R modem demonstration software") + "\n\nVersion: " + OXA_VERSION
                + "\n\nBuild info: " + __DATE__ + " " + __TIME__ + "\n(" + OXA_VCS_INFO + ")");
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
    for (QMdiSubWindow* window : ui->mdiArea->subWindowList()) {
        window->close();
        delete window;
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    qCDebug(lcShell) << Q_FUNC_INFO;
    event->accept();
}
