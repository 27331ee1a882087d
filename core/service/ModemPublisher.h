#ifndef MODEMPUBLISHER_H
#define MODEMPUBLISHER_H

#include "BridgeTopics.h"
#include "GeoreferencedFix.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStringList>

class Modem;
class MqttClient;

// Turns what one modem reports into messages on the broker: the state of
// its link, its status, channel figures, USBL fixes, received instant
// messages, received user data when asked for, its settings after every
// command-mode session that read them, and the fixes placed on the earth
// that it is handed.
class ModemPublisher : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        // Only the owner of the modem's data may take it; a service that
        // shows the data keeps it to itself.
        bool readsData = false;
        bool publishData = false;
        bool dataAsHex = false;
    };

    ModemPublisher(Modem* modem, const QString& link, const BridgeTopics& topics, MqttClient* client,
                   const Options& options, QObject* parent = nullptr);

    void publish(BridgeTopics::Kind kind, const QJsonObject& fields);
    // The modem knows only relative fixes; whoever places them on the earth
    // hands them in here.
    void publishGeoreferencedFix(const GeoreferencedFix& fix);

private:
    // A broker that restarted without its store lost the retained values.
    void brokerSlot(bool connected);
    void linkUpSlot();
    void linkDownSlot();
    void acousticStatusSlot(const QString& text);
    void localAddressSlot(int address);
    void remoteAddressSlot(int address);
    void soundSpeedSlot(int speed);
    void bytesDroppedSlot(int count);
    void rmsSlot(const QString& channel, const QString& value);
    void levelSlot(const QString& channel, const QString& value);
    void l2rSlot(const QString& channel, const QString& current, const QString& mean, const QString& nominal);
    void r2lSlot(const QString& channel, const QString& current, const QString& mean, const QString& nominal);
    void propagationSlot(int microseconds);
    void usblSlot(int counter, int address, double x, double y, double z);
    void instantMessageSlot(int sender, const QString& text);
    void dataSlot();
    void commandSentSlot(const QString& command);
    void commandAnswerSlot(const QString& answer);
    void dataModeSlot();

    void updateStatus(const QString& key, const QJsonValue& value);
    void publishBitrate(const char* figure, const QString& channel, const QString& current, const QString& mean,
                        const QString& nominal);
    void pairAnswers();

    QPointer<Modem> modem;
    const QString link;
    const BridgeTopics topics;
    MqttClient* client;
    const Options options;
    QJsonObject status;
    QString linkState;
    int soundSpeed;
    int lastFix = 0;
    QStringList sentCommands;
    QStringList answers;
    QJsonObject configuration;
};

#endif
