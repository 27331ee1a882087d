/*
 * Publishes what one modem reports through BridgeTopics, with one slot for each Modem signal. It
 * keeps the latest link state and status object so that both can be sent again when the broker
 * connection returns. It tracks the last USBL fix counter to drop repeated fixes, and the sound
 * speed to turn propagation times into distances. Commands and answers seen in command mode are
 * paired into a configuration object, which is published once when the modem returns to data mode
 * and then cleared. Fixes placed on the earth come in from outside through
 * publishGeoreferencedFix.
 */
#include "ModemPublisher.h"

#include "AbstractConnection.h"
#include "CommandSession.h"
#include "Modem.h"
#include "ModemProtocol.h"
#include "MqttClient.h"

#include <QtNumeric>

namespace {
// Until the modem tells its own, the speed of sound the modems start with.
constexpr int DefaultSoundSpeed = 1500;

// The modem's figures are text; numbers go out as JSON numbers.
QJsonValue figure(const QString& text)
{
    // For example, "-42.5" becomes the number -42.5, while text that does not parse as a number
    // stays a string.
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? QJsonValue(value) : QJsonValue(text);
}
} // namespace

ModemPublisher::ModemPublisher(Modem* modem, const QString& link, const BridgeTopics& topics, MqttClient* client,
                               const Options& options, QObject* parent)
    : QObject(parent)
    , modem(modem)
    , link(link)
    , topics(topics)
    , client(client)
    , options(options)
    , soundSpeed(DefaultSoundSpeed)
{
    connect(modem, &Modem::connected, this, &ModemPublisher::linkUpSlot);
    connect(modem, &Modem::disconnected, this, &ModemPublisher::linkDownSlot);
    // A failed connection attempt is also reported as the link being down.
    connect(modem, &Modem::connectionFailed, this, &ModemPublisher::linkDownSlot);
    // A modem closed with its window says nothing more of its link.
    connect(modem, &QObject::destroyed, this, &ModemPublisher::linkDownSlot);
    connect(modem, &Modem::acousticLinkStatusAvailable, this, &ModemPublisher::acousticStatusSlot);
    connect(modem, &Modem::localAddressAvailable, this, &ModemPublisher::localAddressSlot);
    connect(modem, &Modem::remoteAddressAvailable, this, &ModemPublisher::remoteAddressSlot);
    connect(modem, &Modem::soundSpeedAvailable, this, &ModemPublisher::soundSpeedSlot);
    connect(modem, &Modem::bytesDropped, this, &ModemPublisher::bytesDroppedSlot);
    connect(modem, &Modem::rmsAvailable, this, &ModemPublisher::rmsSlot);
    connect(modem, &Modem::integrityLevelAvailable, this, &ModemPublisher::levelSlot);
    connect(modem, &Modem::l2rBitrateAvailable, this, &ModemPublisher::l2rSlot);
    connect(modem, &Modem::r2lBitrateAvailable, this, &ModemPublisher::r2lSlot);
    connect(modem, &Modem::propagationTimeAvailable, this, &ModemPublisher::propagationSlot);
    connect(modem, &Modem::usblAvailable, this, &ModemPublisher::usblSlot);
    connect(modem, &Modem::instantMessageReceived, this, &ModemPublisher::instantMessageSlot);
    connect(modem, &Modem::commandSent, this, &ModemPublisher::commandSentSlot);
    connect(modem, &Modem::commandAnswerAvailable, this, &ModemPublisher::commandAnswerSlot);
    connect(modem, &Modem::switchedToDataMode, this, &ModemPublisher::dataModeSlot);
    connect(client, &MqttClient::connectedChanged, this, &ModemPublisher::brokerSlot);
    // readsData decides whether the data is read at all, and publishData decides whether what was
    // read goes out.
    if (options.readsData)
        connect(modem, &Modem::readyRead, this, &ModemPublisher::dataSlot);
    // Attached to a link that is already up: say so now, not at its next change.
    AbstractConnection* connection = modem->connection();
    // connection() may be null, and that case is checked here.
    if (connection && connection->isConnected())
        linkUpSlot();
}

void ModemPublisher::publish(BridgeTopics::Kind kind, const QJsonObject& fields)
{
    topics.publish(client, link, kind, fields);
}

void ModemPublisher::brokerSlot(bool connected)
{
    if (!connected)
        return;
    // Before any link event, linkState is empty and nothing is republished.
    if (!linkState.isEmpty())
        publish(BridgeTopics::LinkState, { { "link", linkState } });
    if (!status.isEmpty())
        publish(BridgeTopics::ModemStatus, status);
}

void ModemPublisher::linkUpSlot()
{
    linkState = "up";
    publish(BridgeTopics::LinkState, { { "link", linkState } });
}

void ModemPublisher::linkDownSlot()
{
    // Repeated failures, and a destroyed signal after a disconnect, publish "down" only once.
    if (linkState == "down")
        return; // every retry of a dead link fails again
    linkState = "down";
    publish(BridgeTopics::LinkState, { { "link", linkState } });
    // Clearing these lists keeps a command sent before the link dropped from being paired with an
    // answer that arrives after it comes back.
    sentCommands.clear();
    answers.clear();
}

void ModemPublisher::acousticStatusSlot(const QString& text)
{
    updateStatus("acoustic", text);
}

void ModemPublisher::localAddressSlot(int address)
{
    updateStatus("local_address", address);
}

void ModemPublisher::remoteAddressSlot(int address)
{
    updateStatus("remote_address", address);
}

void ModemPublisher::soundSpeedSlot(int speed)
{
    // A speed of zero or less is still published in the status, but it is not used for distances.
    if (speed > 0)
        soundSpeed = speed;
    updateStatus("sound_speed_m_s", speed);
}

void ModemPublisher::bytesDroppedSlot(int count)
{
    updateStatus("bytes_dropped", count);
}

// The modem repeats its status every second; only a change is news.
void ModemPublisher::updateStatus(const QString& key, const QJsonValue& value)
{
    // A missing key reads as undefined, which never equals these values, so the first report of
    // each key is always published.
    if (status.value(key) == value)
        return;
    status.insert(key, value);
    // The whole status object goes out, not only the key that changed.
    publish(BridgeTopics::ModemStatus, status);
}

void ModemPublisher::rmsSlot(const QString& channel, const QString& value)
{
    publish(BridgeTopics::Channel, { { "figure", "rms" }, { "channel", channel }, { "value", figure(value) },
                                     { "unit", "dB" } });
}

void ModemPublisher::levelSlot(const QString& channel, const QString& value)
{
    // The unit "1" marks a figure with no dimension.
    publish(BridgeTopics::Channel, { { "figure", "level" }, { "channel", channel }, { "value", figure(value) },
                                     { "unit", "1" } });
}

void ModemPublisher::l2rSlot(const QString& channel, const QString& current, const QString& mean,
                             const QString& nominal)
{
    publishBitrate("l2r_bitrate", channel, current, mean, nominal);
}

void ModemPublisher::r2lSlot(const QString& channel, const QString& current, const QString& mean,
                             const QString& nominal)
{
    publishBitrate("r2l_bitrate", channel, current, mean, nominal);
}

void ModemPublisher::publishBitrate(const char* name, const QString& channel, const QString& current,
                                    const QString& mean, const QString& nominal)
{
    publish(BridgeTopics::Channel, { { "figure", name },
                                     { "channel", channel },
                                     { "current", figure(current) },
                                     { "mean", figure(mean) },
                                     { "nominal", figure(nominal) },
                                     { "unit", "bit/s" } });
}

void ModemPublisher::propagationSlot(int microseconds)
{
    // For example, 2000 µs × 1e-6 × 1500 m/s gives a distance of 3 m.
    publish(BridgeTopics::Channel, { { "figure", "propagation" },
                                     { "propagation_time_us", microseconds },
                                     { "sound_speed_m_s", soundSpeed },
                                     { "distance_m", microseconds * 1e-6 * soundSpeed } });
}

// The modem answers every poll with its latest fix; its counter changes
// only with a new one, and 0 means none yet. "geo" stays null: placing a
// fix on the earth takes the vessel's sensors, and waiting for them would
// hold the fix back; the placed fix follows as a message of its own.
void ModemPublisher::usblSlot(int counter, int address, double x, double y, double z)
{
    // lastFix starts at 0, so the first non-zero counter is always published.
    if (counter == 0 || counter == lastFix)
        return;
    lastFix = counter;
    publish(BridgeTopics::Usbl, { { "fix", counter },
                                  { "address", address },
                                  { "x_m", x },
                                  { "y_m", y },
                                  { "z_m", z },
                                  { "geo", QJsonValue::Null } });
}

void ModemPublisher::publishGeoreferencedFix(const GeoreferencedFix& fix)
{
    // JSON has no NaN: an unknown heading is null.
    const QJsonValue heading = qIsFinite(fix.vesselHeading) ? QJsonValue(fix.vesselHeading) : QJsonValue();
    publish(BridgeTopics::UsblGeo, { { "fix", fix.fix },
                                     { "latitude", fix.latitude },
                                     { "longitude", fix.longitude },
                                     { "depth_m", fix.depth },
                                     { "vessel_latitude", fix.vesselLatitude },
                                     { "vessel_longitude", fix.vesselLongitude },
                                     { "vessel_heading", heading } });
}

void ModemPublisher::instantMessageSlot(int sender, const QString& text)
{
    publish(BridgeTopics::InstantMessage, { { "sender", sender }, { "text", text } });
}

void ModemPublisher::dataSlot()
{
    // The data is read even when it will not be published, so the modem's buffer is still emptied.
    const QByteArray data = modem->readAll();
    if (!options.publishData || data.isEmpty())
        return;
    // For example, 3 bytes become 6 hex characters or 4 base64 characters; "size" always gives the
    // decoded byte count.
    const QByteArray encoded = options.dataAsHex ? data.toHex() : data.toBase64();
    publish(BridgeTopics::UserData, { { "encoding", options.dataAsHex ? "hex" : "base64" },
                                      { "size", data.size() },
                                      { "data", QString::fromLatin1(encoded) } });
}

// Commands and their answers are paired in order, whichever of the two is
// reported first.
void ModemPublisher::commandSentSlot(const QString& command)
{
    sentCommands.append(command);
    pairAnswers();
}

void ModemPublisher::commandAnswerSlot(const QString& answer)
{
    // Notifications are skipped, the same as in CommandSession, so the two lists stay aligned.
    if (CommandSession::isNotification(answer))
        return;
    answers.append(answer);
    pairAnswers();
}

void ModemPublisher::pairAnswers()
{
    // The lists are paired oldest first and stop as soon as either one runs out.
    while (!sentCommands.isEmpty() && !answers.isEmpty()) {
        QString command = sentCommands.takeFirst();
        const QString answer = answers.takeFirst();
        // Answers to setting changes are dropped and never recorded as configuration.
        if (command.startsWith(ModemProtocol::SettingMark))
            continue;
        // The query mark is removed, so the key is the bare command name. Commands without it,
        // such as "I1", are kept as they are.
        if (command.startsWith(ModemProtocol::QueryMark))
            command.remove(0, 1);
        // A later answer to the same command overwrites the earlier one.
        configuration.insert(command, answer);
    }
}

void ModemPublisher::dataModeSlot()
{
    // Commands or answers left without a partner when data mode returns are discarded.
    sentCommands.clear();
    answers.clear();
    if (configuration.isEmpty())
        return;
    publish(BridgeTopics::Configuration, { { "parameters", configuration } });
    // The object is cleared so that the next session publishes only its own settings.
    configuration = QJsonObject();
}
