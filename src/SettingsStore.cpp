#include "SettingsStore.h"
#include "ShellLog.h"

#include <QDateTime>
#include <QFile>
#include <QSettings>

namespace {
const char* const VersionKey = "config_version";
const char* const CurrentVersion = "1.1";

struct MovedKey
{
    const char* from;
    const char* to;
};

// Where the first layout kept the connection history.
const MovedKey HistoryKeys[] = {
    { "history_ip_addresses", "history/tcp/names" },
    { "history_serial", "history/serial/name" },
    { "history_last_service", "history/last_service" },
    { "history_last_tab", "history/last_tab" },
};
} // namespace

void SettingsStore::prepare(QSettings& settings)
{
    migrate(settings);
    settings.sync();
    restrictToOwner(settings);
}

void SettingsStore::migrate(QSettings& settings)
{
    const QString version = settings.value(VersionKey).toString();
    if (version == CurrentVersion)
        return;
    if (version == "1.0") {
        settings.setValue(VersionKey, CurrentVersion);
        for (const MovedKey& key : HistoryKeys) {
            if (!settings.contains(key.from))
                continue;
            settings.setValue(key.to, settings.value(key.from));
            settings.remove(key.from);
        }
        return;
    }
    startAfresh(settings, version);
}

// A store this build cannot read (none at all, one from before the versions,
// or one a newer release wrote) is emptied, but what it held is copied aside
// first: a newer release's profiles must survive an older build started once.
void SettingsStore::startAfresh(QSettings& settings, const QString& version)
{
    const bool holdsSomething = !settings.allKeys().isEmpty();
    if (holdsSomething && QFile::exists(settings.fileName())) {
        settings.sync();
        const QString copy
            = settings.fileName() + ".unread-" + QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss-zzz");
        if (QFile::copy(settings.fileName(), copy)) {
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
            qCWarning(lcShell) << "Settings of version" << version << "cannot be read; they are kept in" << copy;
        } else {
            qCWarning(lcShell) << "Settings of version" << version << "cannot be read; copying them to" << copy
                               << "failed";
        }
    }
    settings.clear();
    settings.setValue(VersionKey, CurrentVersion);
}

void SettingsStore::restrictToOwner(QSettings& settings)
{
    // The registry has no file; its own access rules apply there.
    if (QFile::exists(settings.fileName()))
        QFile::setPermissions(settings.fileName(), QFile::ReadOwner | QFile::WriteOwner);
}
