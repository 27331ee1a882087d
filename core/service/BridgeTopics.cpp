#include "BridgeTopics.h"

#include "MqttClient.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {
struct KindInfo
{
    const char* name;
    int qos;
    bool retained;
};

// State-like kinds are retained, so a subscriber that comes late sees the
// last value at once; a stream of samples goes at QoS 0, where a lost
// sample is soon replaced; what a person wrote, or asked for, goes at QoS 1.
// A georeferenced fix lies one level below its relative one, so that
// "usbl/#" takes both.
constexpr KindInfo Kinds[BridgeTopics::KindCount] = {
    { "state", 1, true },    { "status", 1, true },    { "channel", 0, false }, { "usbl", 0, true },
    { "usbl/geo", 0, true }, { "message", 1, false },  { "data", 1, false },    { "config", 1, true },
    { "error", 1, false },
};

constexpr const char* Commands[BridgeTopics::CommandCount] = { "data", "message", "download", "setting" };
constexpr const char* CommandLevel = "send";
} // namespace

BridgeTopics::BridgeTopics(const QString& prefix, const QString& station)
    : base(prefix + "/" + station + "/")
{
}

QString BridgeTopics::topic(const QString& link, Kind kind) const
{
    return base + link + "/" + kindName(kind);
}

QString BridgeTopics::commandTopic(const QString& link, Command command) const
{
    return base + link + "/" + CommandLevel + "/" + commandName(command);
}

QString BridgeTopics::commandPattern(const QString& link) const
{
    return base + link + "/" + CommandLevel + "/+";
}

void BridgeTopics::publish(MqttClient* client, const QString& link, Kind kind, const QJsonObject& fields) const
{
    client->publish(topic(link, kind), payload(fields), qos(kind), retained(kind));
}

QString BridgeTopics::bridgeTopic() const
{
    return base + "bridge";
}

BridgeTopics::Command BridgeTopics::command(const QString& link, const QString& topic) const
{
    for (int c = 0; c < CommandCount; ++c) {
        if (topic == commandTopic(link, Command(c)))
            return Command(c);
    }
    return NoCommand;
}

int BridgeTopics::qos(Kind kind)
{
    return Kinds[kind].qos;
}

bool BridgeTopics::retained(Kind kind)
{
    return Kinds[kind].retained;
}

QString BridgeTopics::kindName(Kind kind)
{
    return Kinds[kind].name;
}

QString BridgeTopics::commandName(Command command)
{
    return Commands[command];
}

QByteArray BridgeTopics::payload(QJsonObject fields)
{
    fields.insert("time", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    return QJsonDocument(fields).toJson(QJsonDocument::Compact);
}

QString BridgeTopics::linkName(const QString& interfaceName, const QString& address)
{
    const QString where = address.mid(address.lastIndexOf('@') + 1);
    QString name = interfaceName + "-" + where;
    name.replace(QRegularExpression("[^A-Za-z0-9_.-]"), "_");
    return name;
}
