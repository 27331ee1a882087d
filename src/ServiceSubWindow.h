#ifndef SERVICESUBWINDOW_H
#define SERVICESUBWINDOW_H

#include <QMdiSubWindow>

// The MDI sub-window that holds one service wrapper.
class ServiceSubWindow : public QMdiSubWindow
{
    Q_OBJECT

public:
    explicit ServiceSubWindow(QWidget* parent = nullptr);

public slots:
    void changeSize();

protected:
    void closeEvent(QCloseEvent* event) override;
};

#endif
