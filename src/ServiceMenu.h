#ifndef SERVICEMENU_H
#define SERVICEMENU_H

#include <QList>
#include <QObject>
#include <QStringList>

class AbstractService;
class QAction;
class QMdiArea;
class QMenu;
class ServiceWidget;

// The Service menu: the commands every main service takes, acting on the one
// service open or, with several open, from a sub-menu of each.
class ServiceMenu : public QObject
{
    Q_OBJECT

public:
    ServiceMenu(QMenu* menu, QMdiArea* area, QObject* parent = nullptr);

    // The commands, in the menu's order.
    static const QStringList serviceCommands;

    // Rebuilds the menu for the main services open now.
    void update();
    // Runs the command of a menu entry on its service, or on every main
    // service when the entry belongs to none.
    void trigger(QAction* action) const;
    static void run(AbstractService* service, const QString& command);

private:
    QList<ServiceWidget*> mainServiceWidgets() const;
    void restart(ServiceWidget* widget) const;

    QMenu* menu;
    QMdiArea* area;
};

#endif
