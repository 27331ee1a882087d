#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QMainWindow>

class QMdiSubWindow;
class QSettings;

namespace Ui {
class MainWindow;
}

// The application's frame: menus, the MDI area that holds every service
// window, the settings store, the Window and Help menus and the error box.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void init();
    void showError();

public slots:
    void focusWindow(QAction* action);
    void showAbout();
    void showGaussweepDocumentation();
    void showManual();
    void showModemDocumentation();
    void subWindowActivatedSlot(QMdiSubWindow* window);
    void updateWindowMenu();
    void closeAllSubWindows();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showDocumentation(const QString& title, const QString& startPage);

    Ui::MainWindow* ui;
    QSettings* settings;
    QString lastError;
};

#endif
