#ifndef COMMANDLISTENER_H
#define COMMANDLISTENER_H

#include "BridgeTopics.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

class CommandSession;
class Modem;
class MqttClient;
struct BridgeSettings;

// Takes the commands for one modem from the broker: user data and instant
// messages to send, a download of the modem's settings, a change of one
// setting. Kinds the station did not enable, and payloads that make no
// sense, are refused with the reason on the link's error topic.
class CommandListener : public QObject
{
    Q_OBJECT

public:
    // More user data than this waiting for the modem is refused.
    static constexpr int MaxWaitingData = 1 << 20;

    CommandListener(Modem* modem, const QString& link, const BridgeTopics& topics, MqttClient* client,
                    const BridgeSettings& settings, QObject* parent = nullptr);

private:
    void messageSlot(const QString& topic, const QByteArray& payload, bool retained);
    void sessionFinishedSlot(const QList<QPair<QString, QString>>& answers);
    void sessionFailedSlot(const QString& reason);
    void pumpSlot();

    bool enabled(BridgeTopics::Command command) const;
    // Each returns the reason for refusing, empty when the command was taken.
    QString sendData(const QJsonObject& fields);
    QString sendMessage(const QJsonObject& fields);
    QString download();
    QString changeSetting(const QJsonObject& fields);
    void refuse(BridgeTopics::Command command, const QString& reason);

    QPointer<Modem> modem;
    const QString link;
    const BridgeTopics topics;
    MqttClient* client;
    bool accepts[BridgeTopics::CommandCount];
    CommandSession* session;
    BridgeTopics::Command sessionCommand = BridgeTopics::NoCommand;
    QByteArray waitingData;
};

#endif
