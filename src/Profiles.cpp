/*
 * Profiles are the top-level groups of the settings store, each holding a "services" array. The
 * store keeps groups and keys of its own beside them, listed in Reserved: names() hides these and
 * refusal() will not give a profile one of their names. entries() turns each array element into a
 * map of its keys, read at most MaxServices times.
 */
#include "Profiles.h"
#include "ShellLog.h"

#include <QCoreApplication>
#include <QSettings>

const char* const Profiles::LastLayout = "__last_layout";

namespace {
// The store's own groups and top-level keys. Compared without regard to case:
// the Windows registry does not tell "History" from "history".
const QStringList Reserved = { Profiles::LastLayout, "history", "pos", "size", "config_version" };

bool isReserved(const QString& name)
{
    return Reserved.contains(name, Qt::CaseInsensitive);
}
} // namespace

QStringList Profiles::names(QSettings& settings)
{
    QStringList result;
    // Only groups are listed, so top-level keys such as "pos" would not show up here anyway.
    // Reserved groups are matched whatever their case.
    for (const QString& group : settings.childGroups())
        if (!isReserved(group))
            result << group;
    return result;
}

QString Profiles::refusal(const QString& name)
{
    // A name of spaces only is refused. " dive " passes and is kept with its spaces.
    if (name.trimmed().isEmpty())
        return QCoreApplication::translate("Profiles", "A profile needs a name.");
    // Either would make a group inside a group: a profile that no list shows.
    if (name.contains('/') || name.contains('\\'))
        return QCoreApplication::translate("Profiles", "A profile name cannot contain \"/\" or \"\\\".");
    if (isReserved(name))
        return QCoreApplication::translate("Profiles", "The name \"%1\" is kept for the program's own settings.")
            .arg(name);
    return QString();
}

void Profiles::remove(QSettings& settings, const QString& name)
{
    settings.beginGroup(name);
    // An empty key removes every key in the current group, which is the whole profile.
    settings.remove("");
    settings.endGroup();
    settings.sync();
}

QList<QVariantMap> Profiles::entries(QSettings& settings, const QString& name)
{
    QList<QVariantMap> result;
    settings.beginGroup(name);
    const int stored = settings.beginReadArray("services");
    // A stored count of 1000 reads 256 entries. A negative count reads none.
    const int count = qBound(0, stored, MaxServices);
    if (count < stored)
        qCWarning(lcShell) << "Profile" << name << "claims" << stored << "services; reading the first" << count;
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        QVariantMap entry;
        // Every key of the element is kept as stored, so the loader sees exactly the keys the save
        // wrote.
        for (const QString& key : settings.childKeys())
            entry.insert(key, settings.value(key));
        result << entry;
    }
    settings.endArray();
    settings.endGroup();
    return result;
}
