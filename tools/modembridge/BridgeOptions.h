#ifndef BRIDGEOPTIONS_H
#define BRIDGEOPTIONS_H

#include "BridgeSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

// What modembridge is asked for, from an INI file and the command line;
// the command line wins.
struct BridgeOptions
{
    struct Link
    {
        QString name; // the link's topic level
        QString interfaceName;
        QString address;
    };

    BridgeSettings settings;
    QList<Link> links;
    bool pollUsbl = false;
    bool usblCompensated = false;
    bool pollPropagation = false;
    bool help = false;
    bool version = false;

    // Fills `options` from the arguments (program name first); false with
    // `error` set when they do not make sense.
    static bool parse(const QStringList& arguments, BridgeOptions& options, QString& error);
    static QString usage();
    // "[NAME=]IFACE:ADDRESS"; false when it is not that.
    static bool parseLink(const QString& text, Link& link);
};

#endif
