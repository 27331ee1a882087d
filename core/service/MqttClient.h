#ifndef MQTTCLIENT_H
#define MQTTCLIENT_H

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

struct BridgeSettings;
struct mosquitto;
struct mosquitto_message;

// One connection to an MQTT broker. The protocol runs on the broker
// library's own network thread; everything it reports is handed to this
// object's thread with queued calls, so the owner never waits on the
// network. While the broker is away, messages wait in a bounded queue that
// keeps the newest, and the library reconnects with back-off.
class MqttClient : public QObject
{
    Q_OBJECT

public:
    explicit MqttClient(QObject* parent = nullptr);
    ~MqttClient() override;

    // Starts connecting in the background; false with `error` set when the
    // settings cannot be used at all (a broker that is down is no error).
    // `willTopic` gets `willPayload`, retained, when the link dies unseen.
    bool start(const BridgeSettings& settings, const QString& willTopic, const QByteArray& willPayload,
               QString& error);
    // Forgets the subscriptions and what waited for the broker.
    void stop();

    void publish(const QString& topic, const QByteArray& payload, int qos, bool retained);
    // Kept and subscribed again after every reconnection.
    void subscribe(const QString& pattern, int qos);

    bool isConnected() const;
    int queued() const;
    // Messages given up because the queue was full.
    qint64 dropped() const;
    void setQueueLimit(int limit);

signals:
    void connectedChanged(bool connected);
    // `retained`: the broker kept it from before this client subscribed.
    void messageReceived(const QString& topic, const QByteArray& payload, bool retained);
    void droppedChanged(qint64 dropped);

private:
    struct Outgoing
    {
        QString topic;
        QByteArray payload;
        int qos;
        bool retained;
    };
    struct Subscription
    {
        QString pattern;
        int qos;
    };

    // Called on the library's thread.
    static void onConnect(mosquitto* handle, void* self, int result);
    static void onDisconnect(mosquitto* handle, void* self, int result);
    static void onMessage(mosquitto* handle, void* self, const mosquitto_message* message);

    void connectedSlot(int result);
    void disconnectedSlot(int result);
    void enqueue(const Outgoing& message);
    bool send(const Outgoing& message);

    mosquitto* handle = nullptr;
    bool connected = false;
    QList<Outgoing> queue;
    int queueLimit = 1000;
    qint64 droppedCount = 0;
    QList<Subscription> subscriptions;
};

#endif
