#ifndef MQTTBROKER_H
#define MQTTBROKER_H

#include <QByteArray>
#include <QScopedPointer>
#include <QString>
#include <QTemporaryDir>

class PeerProcess;

// A mosquitto broker private to a test: 127.0.0.1 and a free port only,
// anonymous clients, no persistence, its configuration in a temporary
// folder, its log on the test's standard error. It ends with the object.
class MqttBroker
{
public:
    MqttBroker();
    ~MqttBroker();

    // (Re)starts the broker, on the same port after the first time, and
    // waits until it takes connections; returns what went wrong, empty on
    // success (a missing mosquitto is a failure).
    QString start();
    // Ends the broker like a crash would: clients see the link drop.
    void kill();
    quint16 port() const;

    // Publishes with mosquitto_pub; returns what went wrong, empty on success.
    QString publish(const QString& topic, const QByteArray& payload, bool retained = false) const;

private:
    QTemporaryDir dir;
    quint16 m_port = 0;
    QScopedPointer<PeerProcess> process;
};

#endif
