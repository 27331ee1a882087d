#ifndef STATIONBRIDGE_H
#define STATIONBRIDGE_H

#include "BridgeSettings.h"

#include <QHash>
#include <QObject>
#include <QString>

class BridgeTopics;
struct GeoreferencedFix;
class Modem;
class MqttClient;

// One station on the broker: its client and, for every modem attached,
// that modem's publisher and command listener. The modems come and go
// with the links; the broker connection stays.
class StationBridge : public QObject
{
    Q_OBJECT

public:
    explicit StationBridge(QObject* parent = nullptr);
    ~StationBridge() override;

    // False with `error` set when the settings cannot be used.
    bool start(const BridgeSettings& settings, QString& error);
    void stop();
    bool isStarted() const;

    // `ownsData`: the bridge may take the modem's user data (nobody else
    // reads it). Detached by itself when the modem goes.
    void attach(Modem* modem, const QString& link, bool ownsData);
    void detach(Modem* modem);
    bool isAttached(Modem* modem) const;
    // Published as a fix of `modem`'s link, if that modem is attached.
    void publishGeoreferencedFix(Modem* modem, const GeoreferencedFix& fix);

    MqttClient* client() const;

private:
    void brokerSlot(bool connected);

    BridgeSettings settings;
    BridgeTopics* topics = nullptr;
    MqttClient* mqtt;
    // Per modem, the object that owns its publisher and listener.
    QHash<Modem*, QObject*> links;
};

#endif
