/*
 * Keeps one map of claimed log paths to owners, keyed by cleaned absolute path so that different
 * spellings of one file match. Each owner holds at most one path, because claim releases first.
 */
#include "LogClaims.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace {
// All windows live on the GUI thread.
QHash<QString, const void*>& held()
{
    static QHash<QString, const void*> paths;
    return paths;
}

QString key(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}
} // namespace

bool LogClaims::claim(const QString& path, const void* owner)
{
    if (isHeldByOther(path, owner))
        return false;
    release(owner);
    held().insert(key(path), owner);
    return true;
}

void LogClaims::release(const void* owner)
{
    // Searches by value for the owner's path; an empty result means it holds none.
    const QString path = held().key(owner);
    if (!path.isEmpty())
        held().remove(path);
}

bool LogClaims::isHeldByOther(const QString& path, const void* owner)
{
    const void* holder = held().value(key(path), nullptr);
    return holder && holder != owner;
}
