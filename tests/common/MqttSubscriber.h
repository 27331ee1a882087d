#ifndef MQTTSUBSCRIBER_H
#define MQTTSUBSCRIBER_H

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QScopedPointer>
#include <QString>
#include <QStringList>

class MqttBroker;
class PeerProcess;

// A mosquitto_sub on a test's broker that collects every message of its
// topics. start() returns once the broker has it subscribed, so nothing
// published afterwards is missed.
class MqttSubscriber
{
public:
    MqttSubscriber(const MqttBroker& broker, const QStringList& topics);
    ~MqttSubscriber();

    // Returns what went wrong, empty on success.
    QString start();
    // Waits (running the event loop) for a message on `topic` whose JSON
    // payload has every field of `fields`; returns that payload, or an
    // empty object on time-out.
    QJsonObject waitFor(const QString& topic, const QJsonObject& fields = {}, int timeoutMs = 20000);
    // Every (topic, payload) received so far.
    QList<QPair<QString, QByteArray>> messages();

private:
    void collect();

    const MqttBroker& broker;
    const QStringList topics;
    QScopedPointer<PeerProcess> process;
    QByteArray pending;
    QList<QPair<QString, QByteArray>> received;
};

#endif
