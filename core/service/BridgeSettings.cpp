/*
 * Reads and writes the bridge settings as keys of a QSettings group, fills in the station and
 * client id when they are left empty, and checks the settings before use. load() starts from a
 * default BridgeSettings, so missing keys keep their defaults, and save() writes the same keys
 * back. problem() reports the first check that fails, or an empty string when all pass.
 */
#include "BridgeSettings.h"

#include <QHostInfo>
#include <QSettings>

namespace {
// What MQTT topic levels must not contain, and what the broker would read
// as wildcards.
bool validTopicLevel(const QString& text)
{
    // Rejects "/" so the station stays a single level, and "+" and "#" as wildcards: "buoy/1"
    // fails, "buoy_1" passes.
    return !text.isEmpty() && !text.contains('/') && !text.contains('+') && !text.contains('#');
}
} // namespace

BridgeSettings BridgeSettings::load(QSettings& store)
{
    BridgeSettings s;
    // Each key falls back to the field's own initial value.
    s.enabled = store.value("enabled", s.enabled).toBool();
    s.host = store.value("host", s.host).toString();
    s.port = store.value("port", s.port).toInt();
    s.clientId = store.value("clientId", s.clientId).toString();
    s.topicPrefix = store.value("topicPrefix", s.topicPrefix).toString();
    s.station = store.value("station", s.station).toString();
    s.username = store.value("username", s.username).toString();
    s.password = store.value("password", s.password).toString();
    s.caFile = store.value("caFile", s.caFile).toString();
    s.certFile = store.value("certFile", s.certFile).toString();
    s.keyFile = store.value("keyFile", s.keyFile).toString();
    s.keepAliveSeconds = store.value("keepAlive", s.keepAliveSeconds).toInt();
    s.queueLimit = store.value("queueLimit", s.queueLimit).toInt();
    s.publishData = store.value("publishData", s.publishData).toBool();
    // The encoding is stored as text; any value but "hex", a missing key included, means base64.
    s.dataAsHex = store.value("dataEncoding", "base64").toString() == "hex";
    s.acceptData = store.value("acceptData", s.acceptData).toBool();
    s.acceptMessages = store.value("acceptMessages", s.acceptMessages).toBool();
    s.acceptDownload = store.value("acceptDownload", s.acceptDownload).toBool();
    s.acceptSettings = store.value("acceptSettings", s.acceptSettings).toBool();
    return s;
}

void BridgeSettings::save(QSettings& store) const
{
    store.setValue("enabled", enabled);
    store.setValue("host", host);
    store.setValue("port", port);
    store.setValue("clientId", clientId);
    store.setValue("topicPrefix", topicPrefix);
    store.setValue("station", station);
    store.setValue("username", username);
    store.setValue("password", password);
    store.setValue("caFile", caFile);
    store.setValue("certFile", certFile);
    store.setValue("keyFile", keyFile);
    store.setValue("keepAlive", keepAliveSeconds);
    store.setValue("queueLimit", queueLimit);
    store.setValue("publishData", publishData);
    // Mirrors load(): the flag is stored as "hex" or "base64".
    store.setValue("dataEncoding", dataAsHex ? "hex" : "base64");
    store.setValue("acceptData", acceptData);
    store.setValue("acceptMessages", acceptMessages);
    store.setValue("acceptDownload", acceptDownload);
    store.setValue("acceptSettings", acceptSettings);
}

QString BridgeSettings::effectiveStation() const
{
    // An empty station falls back to the host name.
    return station.isEmpty() ? QHostInfo::localHostName() : station;
}

QString BridgeSettings::effectiveClientId() const
{
    // An empty clientId is built from the station: station "buoy1" gives "oxa-buoy1".
    return clientId.isEmpty() ? "oxa-" + effectiveStation() : clientId;
}

QString BridgeSettings::problem() const
{
    if (host.isEmpty())
        return "no broker host";
    // Only ports 1 to 65535 pass.
    if (port <= 0 || port > 65535)
        return "broker port out of range";
    // The effective station is checked, so an empty station is judged by the host name.
    if (!validTopicLevel(effectiveStation()))
        return "the station name must be one topic level without '/', '+' or '#'";
    // The prefix may hold "/" and span several levels, but no wildcards.
    if (topicPrefix.isEmpty() || topicPrefix.contains('+') || topicPrefix.contains('#'))
        return "the topic prefix must not be empty nor hold '+' or '#'";
    if (queueLimit < 1)
        return "the queue must hold at least one message";
    if (keepAliveSeconds < 5)
        return "keep-alive below 5 s";
    return QString();
}
