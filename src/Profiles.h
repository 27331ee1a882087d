#ifndef PROFILES_H
#define PROFILES_H

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QSettings;

// Which top-level groups of the settings store are the user's profiles, and
// which names a new profile may take.
class Profiles
{
public:
    // The group the main window keeps the layout of its last close in.
    static const char* const LastLayout;

    // The user's profiles, in the store's order: every top-level group but the
    // store's own ones.
    static QStringList names(QSettings& settings);
    // Why `name` cannot name a profile, or an empty text when it can.
    static QString refusal(const QString& name);
    static void remove(QSettings& settings, const QString& name);

    // Far more services than one window shows: a corrupt count in the store
    // must not make loading a profile run for ever.
    static constexpr int MaxServices = 256;
    // The service entries of profile `name`, each key with its value, the
    // first MaxServices at most.
    static QList<QVariantMap> entries(QSettings& settings, const QString& name);
};

#endif
