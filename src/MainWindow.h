#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "ServiceCatalog.h"

#include <QMainWindow>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

class AbstractService;
class AbstractServiceWidget;
class QMdiSubWindow;
class QSettings;
class QSignalMapper;
class ServiceWidget;

namespace Ui {
class MainWindow;
}

// The application's frame: menus, the MDI area that holds every service
// window, the settings store, the Window and Help menus and the error box.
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
    // "pos" and "size" from the store, kept on the screen.
    void restoreStoredGeometry();

    struct SubServiceKind;
    static const SubServiceKind channelTracking;
    static const SubServiceKind usblTracking;

    void showDocumentation(const QString& title, const QString& startPage);
    QMdiSubWindow* addSubWindow(AbstractServiceWidget* widget);
    QList<ServiceWidget*> mainServiceWidgets() const;
    void toggleSubService(ServiceWidget* widget, const SubServiceKind& kind);
    void subServiceWidgetDestroyed(QObject* widget, const SubServiceKind& kind);
    void updateMenus();
    void saveServiceEntry(QMdiSubWindow* window, ServiceWidget* widget);
    void loadServiceEntry(const QVariantMap& entry);
    void placeSubWindow(QMdiSubWindow* window, const QVariantMap& entry, const QString& prefix);
    QRect subWindowArea() const;
    QString profileAddress(const QString& interfaceName, const QString& address);

    Ui::MainWindow* ui;
    QSettings* settings;
    QString lastError;
    QSignalMapper* serviceMapper;
    QSignalMapper* subServiceMapper;
    QSignalMapper* usblMapper;
    QStringList serviceCommands;
    ServiceCatalog catalog;
    // Service widgets that are alive: a sub-service window that closes after
    // its main service must not touch the main service's widget.
    QSet<QObject*> liveServiceWidgets;
};

#endif
