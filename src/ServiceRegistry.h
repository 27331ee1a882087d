#ifndef SERVICEREGISTRY_H
#define SERVICEREGISTRY_H

#include "ServiceCatalog.h"

#include <QList>
#include <QString>
#include <QStringList>

class AbstractService;

// The services the plug-ins offer, by name, and new instances of them, each
// on a modem of its own.
class ServiceRegistry
{
public:
    // The main services, in the order the plug-ins were found.
    QStringList serviceNames();
    // The prototype of the service of that name, whatever its case; null when
    // no plug-in offers it.
    AbstractService* findService(const QString& name);
    // A new instance of `prototype` on a modem over a new link to `address`;
    // null, with the reason in `error`, when a service in `open` already uses
    // that link or the transport is unknown.
    AbstractService* createService(AbstractService* prototype, const QString& interfaceName, const QString& address,
                                   const QList<AbstractService*>& open, QString& error);

private:
    ServiceCatalog catalog;
};

#endif
