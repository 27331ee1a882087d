#ifndef SERVICECATALOG_H
#define SERVICECATALOG_H

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

class AbstractService;

// The services that the plug-ins in the "services" folder beside the program
// offer. Finding them reads each plug-in's metadata only (service name, main
// or sub-service, tracking offered): no plug-in code runs, no form is built,
// nothing is written. A plug-in's prototype service is made when its service
// is first asked for, and the catalog deletes the prototypes it made, so none
// outlives the application object that its timers and widgets need.
class ServiceCatalog
{
public:
    struct Entry
    {
        QString path;
        QString name;
        bool subService = false;
        bool tracking = false;
    };

    ServiceCatalog() = default;
    ~ServiceCatalog();
    ServiceCatalog(const ServiceCatalog&) = delete;
    ServiceCatalog& operator=(const ServiceCatalog&) = delete;

    // Read on first use, and again while none was found: the folder may have
    // come since.
    const QList<Entry>& entries();
    // The prototype of the entry's service, made on first use; null when the
    // plug-in cannot be loaded or is no service after all.
    AbstractService* prototype(const Entry& entry);

private:
    QList<Entry> found;
    QMap<QString, QPointer<QObject>> prototypes;
};

#endif
