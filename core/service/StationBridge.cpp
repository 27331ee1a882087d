/*
 * Ties one MqttClient to a changing set of modems. start() checks the settings, builds the topic
 * set and starts the client with an "offline" last will. attach() gives each modem a holder object
 * that owns its publisher and command listener, and every broker connection publishes "online".
 * stop() detaches all modems, announces "offline" while still connected and stops the client. A
 * non-null topics pointer is what marks the bridge as started.
 */
#include "StationBridge.h"

#include "BridgeLog.h"
#include "BridgeTopics.h"
#include "CommandListener.h"
#include "Modem.h"
#include "ModemPublisher.h"
#include "MqttClient.h"

#include <QJsonObject>

namespace {
QByteArray bridgeState(bool online)
{
    return BridgeTopics::payload({ { "bridge", online ? "online" : "offline" } });
}
} // namespace

StationBridge::StationBridge(QObject* parent)
    : QObject(parent)
    , mqtt(new MqttClient(this))
{
    connect(mqtt, &MqttClient::connectedChanged, this, &StationBridge::brokerSlot);
}

StationBridge::~StationBridge()
{
    stop();
}

bool StationBridge::start(const BridgeSettings& wanted, QString& error)
{
    stop();
    error = wanted.problem();
    if (!error.isEmpty())
        return false;
    settings = wanted;
    // The topic set is owned here and deleted on stop() or on a failed start.
    topics = new BridgeTopics(settings.topicPrefix, settings.effectiveStation());
    // The broker tells of a bridge that vanished without a word.
    if (mqtt->start(settings, topics->bridgeTopic(), bridgeState(false), error))
        return true;
    delete topics;
    topics = nullptr;
    return false;
}

void StationBridge::stop()
{
    if (!topics)
        return;
    const QList<Modem*> modems = links.keys();
    for (Modem* modem : modems)
        detach(modem);
    // The explicit "offline" is needed because the clean disconnect in mqtt->stop() keeps the
    // broker from sending the will.
    if (mqtt->isConnected())
        mqtt->publish(topics->bridgeTopic(), bridgeState(false), 1, true);
    mqtt->stop();
    delete topics;
    topics = nullptr;
}

bool StationBridge::isStarted() const
{
    return topics != nullptr;
}

void StationBridge::attach(Modem* modem, const QString& link, bool ownsData)
{
    // Attaching before start() or attaching the same modem twice does nothing.
    if (!topics || links.contains(modem))
        return;
    qCDebug(lcBridge).noquote() << "Bridging link" << link;
    auto holder = new QObject(this);
    ModemPublisher::Options options { ownsData, settings.publishData, settings.dataAsHex };
    new ModemPublisher(modem, link, *topics, mqtt, options, holder);
    new CommandListener(modem, link, *topics, mqtt, settings, holder);
    links.insert(modem, holder);
    // The holder is the connection's context, so once detached the connection is gone, and a modem
    // destroyed later does not call detach again.
    connect(modem, &QObject::destroyed, holder, [this, modem] { detach(modem); });
}

void StationBridge::detach(Modem* modem)
{
    // Deleting the holder deletes its publisher and listener. An unknown modem yields null, and
    // the delete does nothing.
    delete links.take(modem);
}

bool StationBridge::isAttached(Modem* modem) const
{
    return links.contains(modem);
}

void StationBridge::publishGeoreferencedFix(Modem* modem, const GeoreferencedFix& fix)
{
    if (QObject* holder = links.value(modem))
        holder->findChild<ModemPublisher*>()->publishGeoreferencedFix(fix);
}

MqttClient* StationBridge::client() const
{
    return mqtt;
}

void StationBridge::brokerSlot(bool connected)
{
    // It is retained and overwrites the "offline" will state on every (re)connection.
    if (connected)
        mqtt->publish(topics->bridgeTopic(), bridgeState(true), 1, true);
}
