/*
 * Takes command messages for one modem link from the broker and either hands them to the modem or
 * publishes a refusal on the link's error topic. messageSlot filters each message by topic,
 * retention, enabled kind and JSON shape, then sends it to one handler per command. Each handler
 * returns an empty string when it took the command, or the reason for refusing it. User data waits
 * in waitingData and pumpSlot pushes it out. Downloads and setting changes go through the shared
 * CommandSession, and sessionCommand remembers which command started the session so that later
 * session errors are refused under that command.
 */
#include "CommandListener.h"

#include "BridgeLog.h"
#include "BridgeSettings.h"
#include "CommandSession.h"
#include "Modem.h"
#include "ModemProtocol.h"
#include "MqttClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {
// Matches an even count of hex digits, so "00ff" passes and "0f0" does not; the empty string also
// matches and is refused afterwards as "no data".
const QRegularExpression HexText("^([0-9A-Fa-f]{2})*$");
// An uppercase letter followed by up to three uppercase letters or digits: "AL" and "ZC" pass,
// while "al" and "ABCDE" do not.
const QRegularExpression SettingKey("^[A-Z][A-Z0-9]{0,3}$");
// No line end and no "+" can reach the command line through a value.
const QRegularExpression SettingValue("^[-0-9A-Za-z.,]{1,64}$");
} // namespace

// accepts is filled in the order of the Command enum (SendData, SendMessage, Download, Setting),
// because messageSlot indexes it by command.
CommandListener::CommandListener(Modem* modem, const QString& link, const BridgeTopics& topics, MqttClient* client,
                                 const BridgeSettings& settings, QObject* parent)
    : QObject(parent)
    , modem(modem)
    , link(link)
    , topics(topics)
    , client(client)
    , accepts { settings.acceptData, settings.acceptMessages, settings.acceptDownload, settings.acceptSettings }
    , session(new CommandSession(modem, this))
{
    connect(session, &CommandSession::finished, this, &CommandListener::sessionFinishedSlot);
    connect(session, &CommandSession::failed, this, &CommandListener::sessionFailedSlot);
    // pumpSlot is wired to both signals so that data left by a partial or refused write goes out
    // again when either one fires.
    connect(modem, &Modem::bufferFreeSpaceAvailable, this, &CommandListener::pumpSlot);
    connect(modem, &Modem::switchedToDataMode, this, &CommandListener::pumpSlot);
    bool any = false;
    for (bool on : accepts)
        any = any || on;
    // Nothing enabled: nothing heard. Anything enabled: every command of the
    // link is heard, so one that is not enabled gets its refusal.
    if (!any)
        return;
    // One QoS 1 subscription to a pattern that covers every command topic of this link.
    client->subscribe(topics.commandPattern(link), 1);
    connect(client, &MqttClient::messageReceived, this, &CommandListener::messageSlot);
}

void CommandListener::messageSlot(const QString& topic, const QByteArray& payload, bool retained)
{
    // Topics of other links or kinds give NoCommand and are dropped without a refusal.
    const BridgeTopics::Command command = topics.command(link, topic);
    if (command == BridgeTopics::NoCommand)
        return;
    // A retained command would be carried out again at every reconnection.
    if (retained) {
        // This check comes before the enabled check, so a retained command is refused for being
        // retained even when its kind is disabled.
        refuse(command, "retained commands are not carried out");
        return;
    }
    // Indexing is in range because NoCommand was ruled out above.
    if (!accepts[command]) {
        refuse(command, "this command is not enabled on this station");
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        refuse(command, "the payload is not a JSON object");
        return;
    }
    // modem is a QPointer, so it reads as null once the Modem has been destroyed.
    if (!modem) {
        refuse(command, "the modem is gone");
        return;
    }
    const QJsonObject fields = document.object();
    QString reason;
    switch (command) {
    case BridgeTopics::SendData:
        reason = sendData(fields);
        break;
    case BridgeTopics::SendMessage:
        reason = sendMessage(fields);
        break;
    case BridgeTopics::Download:
        reason = download();
        break;
    // Setting is the only command left at this point.
    default:
        reason = changeSetting(fields);
        break;
    }
    // An empty reason means the command was taken. Session commands can still be refused later,
    // from sessionFinishedSlot or sessionFailedSlot.
    if (!reason.isEmpty())
        refuse(command, reason);
}

QString CommandListener::sendData(const QJsonObject& fields)
{
    // The encoding defaults to base64 when "encoding" is missing or is not a string.
    const QString encoding = fields.value("encoding").toString("base64");
    const QJsonValue text = fields.value("data");
    if (!text.isString())
        return "\"data\" must be a string";
    const QByteArray encoded = text.toString().toLatin1();
    QByteArray data;
    if (encoding == "hex") {
        // The text is checked first because QByteArray::fromHex silently skips invalid characters.
        if (!HexText.match(text.toString()).hasMatch())
            return "\"data\" is not hexadecimal";
        data = QByteArray::fromHex(encoded);
    } else if (encoding == "base64") {
        // With AbortOnBase64DecodingErrors, any invalid character makes the decode fail instead of
        // being skipped.
        const QByteArray::FromBase64Result decoded
            = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return "\"data\" is not base64";
        data = *decoded;
    } else {
        return "\"encoding\" must be \"base64\" or \"hex\"";
    }
    if (data.isEmpty())
        return "no data";
    // The limit is 1,048,576 bytes. For example, with 1,000,000 bytes already waiting, 100,000
    // more are refused as a whole, not cut short.
    if (waitingData.size() + data.size() > MaxWaitingData)
        return "too much data is waiting for the modem";
    waitingData += data;
    // The write is tried at once, so the data does not wait for the next free-space report.
    pumpSlot();
    return QString();
}

QString CommandListener::sendMessage(const QJsonObject& fields)
{
    // A missing "text" and a non-string "text" both read as empty and get the same refusal.
    const QString text = fields.value("text").toString();
    if (text.isEmpty())
        return "\"text\" must be a non-empty string";
    if (!modem->sendInstantMessage(text))
        return "the modem did not take the message";
    return QString();
}

QString CommandListener::download()
{
    // run fails when a session is already running, when the modem is gone, or when the modem will
    // not switch to command mode.
    if (!session->run(CommandSession::downloadCommands()))
        return "the modem is busy or its link is down";
    // sessionCommand is set only after run succeeded, so a refused request cannot relabel the
    // errors of a session that is still running.
    sessionCommand = BridgeTopics::Download;
    return QString();
}

QString CommandListener::changeSetting(const QJsonObject& fields)
{
    const QString key = fields.value("key").toString();
    // Going through QVariant lets a JSON number such as 1500 pass as "1500". A null or missing
    // value becomes empty and fails SettingValue.
    const QString value = fields.value("value").toVariant().toString();
    if (!SettingKey.match(key).hasMatch())
        return "\"key\" must be a setting name such as \"AL\"";
    if (!SettingValue.match(value).hasMatch())
        return "\"value\" must be 1 to 64 letters, digits, '-', '.' or ','";
    if (!session->run({ ModemProtocol::SettingMark + key + value }))
        return "the modem is busy or its link is down";
    sessionCommand = BridgeTopics::Setting;
    return QString();
}

void CommandListener::sessionFinishedSlot(const QList<QPair<QString, QString>>& answers)
{
    // Each answer that starts with ModemProtocol::Error produces its own refusal; a session with
    // no error answers publishes nothing here.
    for (const auto& answer : answers) {
        if (answer.second.startsWith(ModemProtocol::Error))
            refuse(sessionCommand, "the modem answered " + answer.first + " with " + answer.second);
    }
}

void CommandListener::sessionFailedSlot(const QString& reason)
{
    refuse(sessionCommand, reason);
}

void CommandListener::pumpSlot()
{
    // A partial write removes only the bytes the modem took, and the loop tries the rest.
    while (modem && !waitingData.isEmpty()) {
        const qint64 taken = modem->write(waitingData);
        if (taken <= 0)
            return; // the next free-space report or data mode brings us back
        // The narrowing to int holds because sendData keeps waitingData at or below
        // MaxWaitingData.
        waitingData.remove(0, int(taken));
    }
}

void CommandListener::refuse(BridgeTopics::Command command, const QString& reason)
{
    qCDebug(lcBridge).noquote() << "Refused" << BridgeTopics::commandName(command) << "command:" << reason;
    // The refusal repeats the command topic so that a client can match it to the request it sent.
    const QJsonObject fields { { "command", BridgeTopics::commandName(command) },
                               { "topic", topics.commandTopic(link, command) },
                               { "reason", reason } };
    topics.publish(client, link, BridgeTopics::CommandError, fields);
}
