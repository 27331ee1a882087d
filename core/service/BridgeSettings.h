#ifndef BRIDGESETTINGS_H
#define BRIDGESETTINGS_H

#include <QString>

class QSettings;

// How one station reaches its broker and what it publishes and accepts
// there. Everything that lets the broker act on a modem is off by default.
struct BridgeSettings
{
    bool enabled = false;
    QString host = "127.0.0.1";
    int port = 1883;
    QString clientId; // empty: one is made from the station name
    QString topicPrefix = "oxa";
    QString station; // empty: the host name
    QString username;
    QString password;
    QString caFile; // set: the broker is reached over TLS
    QString certFile;
    QString keyFile;
    int keepAliveSeconds = 30;
    // Messages kept while the broker is away; the oldest go first.
    int queueLimit = 1000;

    bool publishData = false;
    bool dataAsHex = false; // base64 otherwise
    bool acceptData = false;
    bool acceptMessages = false;
    bool acceptDownload = false;
    // Commands that change the modem's settings.
    bool acceptSettings = false;

    // Reads the keys of the current group of `store`, keeping the defaults
    // for those that are missing.
    static BridgeSettings load(QSettings& store);
    void save(QSettings& store) const;

    QString effectiveStation() const;
    QString effectiveClientId() const;
    // Empty when the settings can be used, otherwise why not.
    QString problem() const;
};

#endif
