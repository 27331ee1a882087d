/*
 * Answers name queries from a plug-in catalog that is read on first use, and builds new service
 * instances. createService first refuses any link that an open service already uses, then asks the
 * factory for the transport, and only then clones the prototype onto a new Modem.
 */
#include "ServiceRegistry.h"
#include "AbstractConnection.h"
#include "AbstractService.h"
#include "ConnectionFactory.h"
#include "Modem.h"
#include "ShellLog.h"

QStringList ServiceRegistry::serviceNames()
{
    QStringList names;
    // Sub-services are left out of the names, but findService below still finds them by name.
    for (const ServiceCatalog::Entry& entry : catalog.entries())
        if (!entry.subService)
            names << entry.name;
    return names;
}

AbstractService* ServiceRegistry::findService(const QString& name)
{
    for (const ServiceCatalog::Entry& entry : catalog.entries()) {
        qCDebug(lcShell) << "comparing " << entry.name << " and " << name;
        // The first entry whose name matches, ignoring case, wins.
        if (entry.name.compare(name, Qt::CaseInsensitive) == 0)
            return catalog.prototype(entry);
    }
    return nullptr;
}

AbstractService* ServiceRegistry::createService(AbstractService* prototype, const QString& interfaceName,
                                                const QString& address, const QList<AbstractService*>& open,
                                                QString& error)
{
    for (AbstractService* service : open) {
        const AbstractConnection* link = service->modem ? service->modem->connection() : nullptr;
        // Open services without a modem or link cannot clash. A clash needs an exact match of both
        // the interface name and the address.
        if (link && link->interfaceName() == interfaceName && link->address() == address) {
            error = "Address " + link->displayAddress() + " is busy";
            return nullptr;
        }
    }
    // The connection is made only after the busy check, so a refused request never opens a second
    // link to the same address.
    AbstractConnection* connection = ConnectionFactory::create(interfaceName, address);
    if (!connection) {
        qCDebug(lcShell) << "Unknown iface=" << interfaceName;
        error = "Can't create " + interfaceName + " connection";
        return nullptr;
    }
    AbstractService* service = prototype->createInstance();
    service->setModem(new Modem(connection));
    return service;
}
