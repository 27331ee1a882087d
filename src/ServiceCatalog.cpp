#include "ServiceCatalog.h"

#include "AbstractService.h"
#include "ServiceInterface.h"
#include "ShellLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QPluginLoader>

ServiceCatalog::~ServiceCatalog()
{
    // Deleting a root object leaves its library loaded: the services made
    // from it live on in their windows.
    for (const QPointer<QObject>& prototype : prototypes)
        delete prototype.data();
}

const QList<ServiceCatalog::Entry>& ServiceCatalog::entries()
{
    if (!found.isEmpty())
        return found;
    QDir dir(QCoreApplication::applicationDirPath());
    // Without the folder there is no service; the program's own folder holds
    // other libraries, which are no business of the service list.
    if (!dir.cd("services"))
        return found;
    for (const QString& file : dir.entryList(QDir::Files, QDir::Unsorted)) {
        qCDebug(lcShell) << "Trying to load " << file;
        QPluginLoader loader(dir.absoluteFilePath(file));
        const QJsonObject meta = loader.metaData();
        if (meta.isEmpty()) {
            qCDebug(lcShell) << loader.errorString();
            continue;
        }
        const QJsonObject service = meta.value("MetaData").toObject();
        const QString name = service.value("name").toString();
        if (meta.value("IID").toString() != ServiceInterface_iid || name.isEmpty()) {
            qCDebug(lcShell) << "Not a service, skipped: " << file;
            continue;
        }
        qCDebug(lcShell) << "Found service!";
        found << Entry { loader.fileName(), name, service.value("kind").toString() == "sub",
                         service.value("tracking").toBool() };
    }
    return found;
}

AbstractService* ServiceCatalog::prototype(const Entry& entry)
{
    QPointer<QObject>& root = prototypes[entry.path];
    if (!root) {
        QPluginLoader loader(entry.path);
        root = loader.instance();
        if (!root)
            qCDebug(lcShell) << loader.errorString();
    }
    auto* service = qobject_cast<AbstractService*>(root.data());
    if (root && !service)
        qCDebug(lcShell) << "Not a service, skipped: " << entry.path;
    return service;
}
