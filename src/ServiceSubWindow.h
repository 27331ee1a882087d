#ifndef SERVICESUBWINDOW_H
#define SERVICESUBWINDOW_H

#include <QMdiSubWindow>

class QMdiArea;

// The MDI sub-window that holds one service wrapper.
class ServiceSubWindow : public QMdiSubWindow
{
    Q_OBJECT

public:
    explicit ServiceSubWindow(QWidget* parent = nullptr);

    // Shows `widget` in a new sub-window of `area` that is deleted on closing.
    static QMdiSubWindow* open(QMdiArea* area, QWidget* widget);

public slots:
    void changeSize();

protected:
    void closeEvent(QCloseEvent* event) override;
};

#endif
