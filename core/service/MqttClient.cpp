/*
 * Wraps a libmosquitto client so that a Qt object can publish and subscribe without blocking.
 * start() builds the handle, sets credentials, TLS and a last will, starts the library's network
 * thread and then asks it to connect in the background. The static callbacks run on that thread
 * and only forward their results, by queued calls, to slots on this object's thread; those slots
 * keep the connected flag, subscribe again and flush what waited. publish() sends at once when
 * connected and otherwise queues, capped at queueLimit by dropping the oldest. stop() destroys the
 * handle and clears the queue and the subscriptions, and start() calls it first, so a client can
 * be restarted with new settings.
 */
#include "MqttClient.h"

#include "BridgeLog.h"
#include "BridgeSettings.h"

#include <mosquitto.h>

namespace {
// Back-off between reconnection attempts: doubling from the first to the last.
constexpr unsigned FirstRetrySeconds = 1;
// The library waits longer after each failed attempt but never more than this.
constexpr unsigned LastRetrySeconds = 30;

void initLibrary()
{
    // Once per process; a static's initialisation is thread-safe.
    static const int initialised = mosquitto_lib_init();
    Q_UNUSED(initialised)
}

// The returned array is a temporary: callers take constData() inside the same full expression, so
// the pointer outlives the call it is passed to.
QByteArray local(const QString& text)
{
    return text.toLocal8Bit();
}

const char* orNull(const QByteArray& text)
{
    // An unset password or file name goes to the library as no value at all, not as a zero-length
    // string.
    return text.isEmpty() ? nullptr : text.constData();
}
} // namespace

MqttClient::MqttClient(QObject* parent)
    : QObject(parent)
{
}

MqttClient::~MqttClient()
{
    stop();
}

bool MqttClient::start(const BridgeSettings& settings, const QString& willTopic, const QByteArray& willPayload,
                       QString& error)
{
    // Releases any previous handle and forgets the old queue and subscriptions before the new
    // settings apply.
    stop();
    initLibrary();
    queueLimit = settings.queueLimit;
    // The clean-session flag is true, and `this` is the user data that each static callback casts
    // back to reach this object.
    handle = mosquitto_new(local(settings.effectiveClientId()).constData(), true, this);
    if (!handle) {
        error = "cannot make a broker client";
        return false;
    }
    mosquitto_connect_callback_set(handle, &MqttClient::onConnect);
    mosquitto_disconnect_callback_set(handle, &MqttClient::onDisconnect);
    mosquitto_message_callback_set(handle, &MqttClient::onMessage);
    mosquitto_reconnect_delay_set(handle, FirstRetrySeconds, LastRetrySeconds, true);
    int result = MOSQ_ERR_SUCCESS;
    if (!settings.username.isEmpty())
        result = mosquitto_username_pw_set(handle, local(settings.username).constData(),
                                           orNull(local(settings.password)));
    // TLS is used only when a CA file is given; the client certificate and key stay optional
    // within it.
    if (result == MOSQ_ERR_SUCCESS && !settings.caFile.isEmpty())
        result = mosquitto_tls_set(handle, local(settings.caFile).constData(), nullptr,
                                   orNull(local(settings.certFile)), orNull(local(settings.keyFile)), nullptr);
    // The will is sent with QoS 1 and retained, so a late subscriber still sees it.
    if (result == MOSQ_ERR_SUCCESS && !willTopic.isEmpty())
        result = mosquitto_will_set(handle, local(willTopic).constData(), willPayload.size(),
                                    willPayload.constData(), 1, true);
    // The network thread runs before the first attempt: a first attempt
    // refused at once would otherwise leave it without a connection to keep
    // retrying. A broker that is down now is no failure.
    if (result == MOSQ_ERR_SUCCESS)
        result = mosquitto_loop_start(handle);
    if (result == MOSQ_ERR_SUCCESS) {
        const int connectResult = mosquitto_connect_async(handle, local(settings.host).constData(), settings.port,
                                                          settings.keepAliveSeconds);
        // MOSQ_ERR_ERRNO is a socket-level failure such as a broker that is down, and the running
        // loop keeps retrying. Any other code means the arguments are unusable, so the thread is
        // stopped at once (force) before the handle is destroyed below.
        if (connectResult != MOSQ_ERR_SUCCESS && connectResult != MOSQ_ERR_ERRNO) {
            result = connectResult;
            mosquitto_loop_stop(handle, true);
        }
    }
    // On every failure path the handle ends up null, so a failed start leaves the object as
    // stopped.
    if (result != MOSQ_ERR_SUCCESS) {
        error = QString::fromLocal8Bit(mosquitto_strerror(result));
        mosquitto_destroy(handle);
        handle = nullptr;
        return false;
    }
    qCDebug(lcBridge).noquote() << "Broker client started for" << settings.host + ":" + QString::number(settings.port);
    return true;
}

void MqttClient::stop()
{
    queue.clear();
    subscriptions.clear();
    if (!handle)
        return;
    // In MQTT a clean DISCONNECT tells the broker not to publish the will.
    mosquitto_disconnect(handle);
    // After this no callback runs any more; queued ones die with this object.
    mosquitto_loop_stop(handle, false);
    mosquitto_destroy(handle);
    handle = nullptr;
    // connectedChanged(false) is emitted only for a real change from connected.
    if (connected) {
        connected = false;
        emit connectedChanged(false);
    }
}

void MqttClient::publish(const QString& topic, const QByteArray& payload, int qos, bool retained)
{
    const Outgoing message { topic, payload, qos, retained };
    // A send that fails while the flag still reads connected also falls back to the queue instead
    // of losing the message.
    if (!connected || !send(message))
        enqueue(message);
}

void MqttClient::subscribe(const QString& pattern, int qos)
{
    // The pattern is kept even when not connected; connectedSlot subscribes to it on the next
    // connection. Appending the same pattern twice keeps both entries.
    subscriptions.append({ pattern, qos });
    if (connected)
        mosquitto_subscribe(handle, nullptr, local(pattern).constData(), qos);
}

bool MqttClient::isConnected() const
{
    return connected;
}

int MqttClient::queued() const
{
    return queue.size();
}

qint64 MqttClient::dropped() const
{
    return droppedCount;
}

void MqttClient::setQueueLimit(int limit)
{
    // The limit is at least 1. Lowering it drops the oldest waiting messages and adds them to the
    // dropped count.
    queueLimit = qMax(1, limit);
    while (queue.size() > queueLimit) {
        queue.removeFirst();
        ++droppedCount;
    }
}

void MqttClient::onConnect(mosquitto*, void* self, int result)
{
    auto client = static_cast<MqttClient*>(self);
    // This runs on the library's thread; the queued call moves the work to the client's own
    // thread.
    QMetaObject::invokeMethod(client, [client, result] { client->connectedSlot(result); }, Qt::QueuedConnection);
}

void MqttClient::onDisconnect(mosquitto*, void* self, int result)
{
    auto client = static_cast<MqttClient*>(self);
    QMetaObject::invokeMethod(client, [client, result] { client->disconnectedSlot(result); }, Qt::QueuedConnection);
}

void MqttClient::onMessage(mosquitto*, void* self, const mosquitto_message* message)
{
    auto client = static_cast<MqttClient*>(self);
    // The topic and payload are copied here, inside the callback, before the lambda takes them to
    // the other thread.
    const QString topic = QString::fromUtf8(message->topic);
    const QByteArray payload(static_cast<const char*>(message->payload), message->payloadlen);
    const bool retained = message->retain;
    QMetaObject::invokeMethod(
        client, [client, topic, payload, retained] { emit client->messageReceived(topic, payload, retained); },
        Qt::QueuedConnection);
}

void MqttClient::connectedSlot(int result)
{
    // A non-zero result is the broker's refusal code. The flag stays false, so nothing is
    // subscribed or flushed.
    if (result != 0) {
        qCDebug(lcBridge).noquote() << "Broker refused the connection:" << mosquitto_connack_string(result);
        return;
    }
    qCDebug(lcBridge) << "Connected to the broker";
    connected = true;
    // Each stored pattern is subscribed again on every connection, because the session is clean
    // and the broker keeps nothing from before.
    for (const Subscription& subscription : qAsConst(subscriptions))
        mosquitto_subscribe(handle, nullptr, local(subscription.pattern).constData(), subscription.qos);
    // What waited goes first: what the owners publish on the news is newer.
    while (!queue.isEmpty() && send(queue.first()))
        queue.removeFirst();
    emit connectedChanged(true);
}

void MqttClient::disconnectedSlot(int result)
{
    qCDebug(lcBridge) << "Disconnected from the broker, reason" << result;
    // A disconnect reported while not connected, such as after a refused attempt, emits nothing.
    if (!connected)
        return;
    connected = false;
    emit connectedChanged(false);
}

void MqttClient::enqueue(const Outgoing& message)
{
    // It appends first, then trims by one. Example: with a limit of 1000 and 1000 waiting, the
    // 1001st pushes out the oldest and the dropped count rises by 1.
    queue.append(message);
    if (queue.size() <= queueLimit)
        return;
    queue.removeFirst();
    ++droppedCount;
    emit droppedChanged(droppedCount);
}

bool MqttClient::send(const Outgoing& message)
{
    const QByteArray topic = message.topic.toUtf8();
    // The null mid means no message id is wanted. Success only means the library accepted the
    // message, not that the broker has it.
    const int result = mosquitto_publish(handle, nullptr, topic.constData(), message.payload.size(),
                                         message.payload.constData(), message.qos, message.retained);
    return result == MOSQ_ERR_SUCCESS;
}
