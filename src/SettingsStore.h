#ifndef SETTINGSSTORE_H
#define SETTINGSSTORE_H

class QSettings;
class QString;

// Brings a settings store to the layout this program reads, and keeps it
// private to its owner: it may hold connection addresses and credentials.
class SettingsStore
{
public:
    static void prepare(QSettings& settings);

private:
    static void migrate(QSettings& settings);
    static void startAfresh(QSettings& settings, const QString& version);
    static void restrictToOwner(QSettings& settings);
};

#endif
