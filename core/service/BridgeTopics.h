#ifndef BRIDGETOPICS_H
#define BRIDGETOPICS_H

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class MqttClient;

// The topics and payloads of one station on the broker: every topic is
// "<prefix>/<station>/<link>/<kind>", commands arrive below
// "<prefix>/<station>/<link>/send/", and every payload is a JSON object
// stamped with the UTC time.
class BridgeTopics
{
public:
    enum Kind {
        LinkState,
        ModemStatus,
        Channel,
        Usbl,
        UsblGeo,
        InstantMessage,
        UserData,
        Configuration,
        CommandError,
        KindCount,
    };
    enum Command {
        SendData,
        SendMessage,
        Download,
        Setting,
        CommandCount,
        NoCommand = CommandCount,
    };

    BridgeTopics(const QString& prefix, const QString& station);

    QString topic(const QString& link, Kind kind) const;
    QString commandTopic(const QString& link, Command command) const;
    // The pattern that matches every command topic of `link`.
    QString commandPattern(const QString& link) const;
    // The topic of the bridge itself: "online" or "offline", retained.
    QString bridgeTopic() const;
    // The command a topic of `link` asks for, NoCommand for any other topic.
    Command command(const QString& link, const QString& topic) const;

    // Hands `fields`, stamped, to `client` with the QoS and retention of `kind`.
    void publish(MqttClient* client, const QString& link, Kind kind, const QJsonObject& fields) const;

    static int qos(Kind kind);
    static bool retained(Kind kind);
    static QString kindName(Kind kind);
    static QString commandName(Command command);

    // `fields` with "time" (UTC, ISO 8601 with milliseconds) added, as
    // compact JSON.
    static QByteArray payload(QJsonObject fields);
    // One topic level naming a link: the transport and its address, with
    // any user and password of the address left out and every character
    // MQTT or a shell would read specially replaced.
    static QString linkName(const QString& interfaceName, const QString& address);

private:
    QString base;
};

#endif
