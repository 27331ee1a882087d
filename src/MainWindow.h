#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "ProfileStore.h"
#include "ServiceBridge.h"
#include "ServiceRegistry.h"

#include <QMainWindow>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class AbstractService;
class QMdiSubWindow;
class ServiceMenu;
class ServiceWidget;
class SubServiceController;
class WindowMenu;

namespace Ui {
class MainWindow;
}

// The application's frame: menus, the MDI area that holds every service
// window, the Window, Service and Help menus and the error box. The services
// come from the registry, the layouts go to the profile store, and the
// sub-service windows are the controller's; the members of those jobs that
// the rest of the program knows by name stay here and hand over.
class MainWindow : public QMainWindow
{
    Q_OBJECT
    friend class ServicesTest;

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void init();
    void showError();

    QMdiSubWindow* createService(AbstractService* prototype, const QString& interfaceName, const QString& address);
    QList<AbstractService*> loadedServices() const;
    QStringList serviceNames();
    AbstractService* findService(const QString& name);

    void saveProfile(const QString& name);
    void loadProfile(const QString& name);
    void removeProfile(const QString& name);
    bool profileHasServices(const QString& name);
    void updateRecentProfilesMenu();

signals:
    void serviceWidgetDestroyed(QObject* widget);
    void subServiceWidgetDestroyed(QObject* widget);
    void usblTrackingSubServiceWidgetDestroyed(QObject* widget);

public slots:
    void createConnection();
    void focusWindow(QAction* action);
    void manageService(QAction* action);
    void manageService(AbstractService* service, const QString& command);
    void loadProfile(QAction* action);
    void saveProfile();
    void serviceWidgetDestroyedSlot(QObject* widget);
    void showAbout();
    void showGaussweepDocumentation();
    void showManual();
    void showModemDocumentation();
    void subServiceWidgetDestroyedSlot(QObject* widget);
    void subWindowActivatedSlot(QMdiSubWindow* window);
    void toggleTrackingSlot(ServiceWidget* widget);
    void toggleUSBLTrackingSlot(ServiceWidget* widget);
    void updateWindowMenu();
    void updateServiceMenu();
    void usblTrackingSubServiceWidgetDestroyedSlot(QObject* widget);
    void closeAllSubWindows();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void updateMenus();
    // Saves the profile the operator named and says whether it worked.
    void reportSaved(const QString& name);
    void loadServiceEntry(const QVariantMap& entry);

    std::unique_ptr<Ui::MainWindow> ui;
    ProfileStore profiles;
    ServiceRegistry registry;
    SubServiceController* subServices;
    WindowMenu* windowMenu;
    ServiceMenu* serviceMenu;
    // Bridges the open services' modems to an MQTT broker when switched on.
    ServiceBridge* bridge;
    QString lastError;
};

#endif
