/*
 * Runs one simulated modem. Host bytes go from the link through the scanner, which turns them into
 * user data for the transmitter, escapes, data-mode commands and command lines for the
 * interpreter. Sent data crosses the water to the peer's receiveData and is held in `received`
 * until a host in data mode takes it; what the link could not deliver comes back through
 * undeliveredSlot. Instant messages are carried on their own, and bumping messageGeneration makes
 * their pending deliveries and reports do nothing. Settings come from the state file at
 * construction and go back to it with the store action.
 */
#include "SimNode.h"

#include "HostInputScanner.h"
#include "HostLink.h"
#include "InstantMessage.h"
#include "MalformedAnswers.h"
#include "ModemProtocol.h"
#include "SimulatorLog.h"
#include "SimulatorOptions.h"
#include "Transmitter.h"
#include "UsblTracker.h"
#include "Water.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QSettings>

namespace {
// User data for a host that is away or in command mode waits up to this much.
constexpr int MaxReceived = 1 << 20;
// Header and checksum that go over the water with every instant message.
constexpr int MessageOverheadBytes = 16;
// Messages a modem takes before the earlier ones are reported: more are
// refused, so a host that sends without waiting costs a bounded amount.
constexpr int MaxMessagesInFlight = 32;
// Delay range for injected malformed lines: the first waits the maximum, later ones 200 to 799 ms.
constexpr int GarbageMinMs = 200;
constexpr int GarbageMaxMs = 800;
const QString Failed("FAILED");

// What the control actions drop or close.
struct Action
{
    // Compared with the whole command text, so only an exact match runs the action.
    const char* command;
    bool dropData;
    bool dropMessages;
    bool closeLink;
};
// runAction takes the first entry whose command matches. For example, restart empties the transmit
// buffer and forgets the reports of messages in flight, but leaves the acoustic link open.
constexpr Action Actions[] = {
    { ModemProtocol::RestartCommand, true, true, false }, // restart
    { ModemProtocol::DropDataAndCloseCommand, true, false, true }, // drop data, close the acoustic link
    { ModemProtocol::DropDataCommand, true, false, false }, // drop data
    { ModemProtocol::DropInstantMessagesCommand, false, true, false }, // drop instant messages
    { ModemProtocol::DropAllAndCloseCommand, true, true, true }, // drop everything, close the acoustic link
    { ModemProtocol::CloseAcousticLinkCommand, false, false, true }, // close the acoustic link
};
const QString StoreCommand(ModemProtocol::StoreSettingsCommand);
const QString ResetDropCountCommand(ModemProtocol::ResetDropCounterCommand);

// Keys that query computes when the settings hold no value under that name.
const QString StreamKey("ZS");
const QString StatusKey("S");
const QString SentCounterKey("ZE");
const QString DropCountKey("ZD");
const QString PropagationKey("T");
const QString UsblKey("UP");
const QString CompensatedUsblKey("UPX");
const QString ChannelKey("X");
const QString BufferSizeKey("ZL");
const QString SoundSpeedKey("CA");
} // namespace

SimNode::SimNode(int index, const SimulatorOptions& options, Water& water, QRandomGenerator& random,
                 QObject* parent)
    : QObject(parent)
    , m_index(index)
    , options(options)
    , water(water)
    , random(random)
    , m_settings(index + 1, (index + 1) % options.nodes + 1)
    , link(new HostLink(options.cutAfterBytes, options.cutEveryClient, options.chunkyOutput, random, this))
    , scanner(new HostInputScanner(options.guardMs, this))
    , transmitter(new Transmitter(
          options.bitrate, [this] { return peer() != nullptr; }, this))
    , usbl(new UsblTracker(water, *this, random, this))
    , channel(options.bitrate, random)
    , interpreter(*this)
    , commandMode(false)
    , acousticLinkOpen(true)
    , dropCount(0)
    , messageGeneration(0)
    , messagesInFlight(0)
{
    // Settings live under a group node1, node2 and so on, so nodes share one INI file.
    if (!options.stateFile.isEmpty()) {
        QSettings store(options.stateFile, QSettings::IniFormat);
        store.beginGroup(QString("node%1").arg(index + 1));
        m_settings.load(store);
    }
    // Must come before any data arrives: the capacity starts at 0, so free space would be 0 and
    // every byte would be dropped.
    transmitter->setCapacity(m_settings.number(BufferSizeKey));

    // Host bytes go to the scanner, and the scanner's output comes back to the slots below.
    connect(link, &HostLink::received, scanner, &HostInputScanner::feed);
    connect(link, &HostLink::undelivered, this, &SimNode::undeliveredSlot);
    connect(link, &HostLink::hostChanged, this, &SimNode::hostChangedSlot);
    connect(scanner, &HostInputScanner::userData, this, &SimNode::userDataSlot);
    connect(scanner, &HostInputScanner::backEscSeq, this, &SimNode::backEscSeqSlot);
    connect(scanner, &HostInputScanner::escape, this, &SimNode::escapeSlot);
    connect(scanner, &HostInputScanner::commandLine, this, &SimNode::commandLineSlot);
    connect(transmitter, &Transmitter::sent, this, &SimNode::sentSlot);

    garbageTimer.setSingleShot(true);
    connect(&garbageTimer, &QTimer::timeout, this, &SimNode::garbageSlot);
    // The garbage timer restarts itself in garbageSlot, so one start keeps it going.
    if (options.garbage)
        garbageTimer.start(GarbageMaxMs);
}

bool SimNode::start(quint16 port)
{
    if (!link->listen(options.listenAddress, port))
        return false;
    // Both the port and, when asked for, the pseudo-terminal must open.
    return !options.pseudoTerminals || link->openPseudoTerminal();
}

QString SimNode::description() const
{
    QString text = QString("node %1: address %2, tcp %3").arg(m_index + 1).arg(localAddress()).arg(link->tcpAddress());
    if (options.pseudoTerminals)
        text += ", pty " + link->pseudoTerminalPath();
    return text;
}

int SimNode::index() const
{
    return m_index;
}

int SimNode::localAddress() const
{
    return m_settings.number("AL");
}

int SimNode::remoteAddress() const
{
    return m_settings.number("AR");
}

int SimNode::soundSpeed() const
{
    return m_settings.number(SoundSpeedKey);
}

const ModemSettings& SimNode::settings() const
{
    return m_settings;
}

QString SimNode::query(const QString& key)
{
    // A setting with the same name hides the computed value below.
    if (m_settings.contains(key))
        return m_settings.value(key);
    const SimNode* remote = peer();
    if (key == StatusKey)
        return linkStatus() + " " + QString::number(transmitter->freeSpace());
    if (key == StreamKey)
        return "0"; // one data stream
    if (key == SentCounterKey)
        return QString::number(transmitter->sentCounter());
    if (key == DropCountKey)
        return QString::number(dropCount);
    if (key == PropagationKey) // microseconds
        return QString::number(remote ? qRound(1e6 * water.distance(this, remote) / soundSpeed()) : 0);
    if (key == UsblKey || key == CompensatedUsblKey)
        return QString::fromLatin1(usbl->fix(key == CompensatedUsblKey));
    if (key == ChannelKey) {
        const double distance = remote ? water.distance(this, remote) : 0.0;
        // The link counts as open only with a peer and an open acoustic link.
        return QString::fromLatin1(channel.report(remoteAddress(), distance, remote && acousticLinkOpen));
    }
    // A null string tells the interpreter there is no such value.
    return QString();
}

ModemSettings::Result SimNode::setParameter(const QString& key, const QString& value)
{
    const ModemSettings::Result result = m_settings.set(key, value);
    if (result == ModemSettings::Accepted) {
        // A new buffer size or remote address takes effect at once. A smaller capacity does not
        // drop buffered data; free space just stays 0 until the buffer drains.
        transmitter->setCapacity(m_settings.number(BufferSizeKey));
        transmitter->start(); // the new remote address may be reachable
    }
    return result;
}

bool SimNode::runAction(const QString& command)
{
    // These two are checked before the table. The store action reports success even when no state
    // file is set.
    if (command == StoreCommand) {
        store();
        return true;
    }
    if (command == ResetDropCountCommand) {
        dropCount = 0;
        return true;
    }
    for (const Action& action : Actions) {
        if (command != QLatin1String(action.command))
            continue;
        if (action.dropData)
            transmitter->clear();
        // Pending delivery and report lambdas captured the old generation, so they now do nothing.
        if (action.dropMessages)
            ++messageGeneration;
        if (action.closeLink)
            acousticLinkOpen = false;
        return true;
    }
    return false;
}

QByteArray SimNode::sendInstantMessage(const QString& command)
{
    InstantMessage message;
    if (!InstantMessage::parse(command, message))
        return QByteArray(ModemProtocol::WrongFormatAnswer).trimmed();
    SimNode* to = water.nodeWithAddress(message.address);
    // Fails on an unknown address, on the node's own address, or with 32 messages in flight.
    if (!to || to == this || messagesInFlight >= MaxMessagesInFlight)
        return Failed.toLatin1();
    // Sending reopens a link closed by an action, as user data does.
    acousticLinkOpen = true;
    const double distance = water.distance(this, to);
    const int propagation = water.propagationMs(this, to);
    const int airtime = transmitter->airtimeMs(message.text.size() + MessageOverheadBytes);
    // Both fall with distance: at 400 m, rssi is -80 and integrity is 155. Integrity reaches 0 at
    // 1020 m and beyond.
    const int rssi = -qRound(40 + distance / 10);
    const int integrity = qBound(0, qRound(255 - distance / 4), 255);
    // The millisecond times are passed multiplied by 1000, that is, in microseconds.
    const QByteArray payload = message.received(localAddress(), message.address, airtime * 1000, rssi, integrity,
                                                propagation * 1000, 0.0);
    const int generation = messageGeneration;
    // The delivery checks the sender through a QPointer, so a deleted sender makes it do nothing.
    const QPointer<SimNode> sender(this);
    water.carry(this, to, airtime + propagation, [sender, to, payload, generation] {
        if (sender && sender->messageGeneration == generation)
            to->notifyHost(payload);
    });
    // With "ack" the report waits for the acknowledgement to come back.
    const int reportMs = airtime + (message.ack ? 2 * propagation : 0);
    // The count drops when the report timer fires, even if the generation changed. For example,
    // 100 ms airtime and 300 ms propagation with ack report after 700 ms.
    ++messagesInFlight;
    QTimer::singleShot(reportMs, this, [this, generation] {
        --messagesInFlight;
        if (generation == messageGeneration)
            answerInDataMode(ModemProtocol::InstantMessageSentAnswer, ModemProtocol::Ok);
    });
    // Empty: the answer comes later through answerInDataMode.
    return QByteArray();
}

void SimNode::receiveData(const QByteArray& data)
{
    // Only what fits under the cap is kept: with 1048000 bytes held, 576 of 1000 new ones stay.
    received.append(data.left(qMax(0, MaxReceived - received.size())));
    flushReceived();
}

void SimNode::notifyHost(const QByteArray& payload)
{
    // In command mode the payload goes out raw with a line end; in data mode it is wrapped as an
    // answer line with an empty name.
    if (commandMode)
        sendToHost(payload + ModemProtocol::CommandLineEnd);
    else
        sendToHost(ModemProtocol::answerLine(QByteArray(), payload));
}

void SimNode::hostChangedSlot()
{
    // A new host starts with fresh scanner state and gets the held data if it is in data mode.
    scanner->reset();
    flushReceived();
}

// Kept for the next host, ahead of what came since.
void SimNode::undeliveredSlot(QByteArray data)
{
    received.prepend(data);
    // Truncating after the prepend keeps the oldest bytes and cuts the newest.
    received.truncate(MaxReceived);
}

void SimNode::userDataSlot(QByteArray stuffed)
{
    acousticLinkOpen = true;
    const int dropped = transmitter->append(stuffed);
    if (dropped == 0)
        return;
    // The count adds up until the reset action; the host hears only this drop.
    dropCount += dropped;
    qCDebug(simulatorLog) << "node" << m_index + 1 << "dropped" << dropped << "bytes";
    notifyHost("DROPCNT," + QByteArray::number(dropped));
}

void SimNode::backEscSeqSlot(QString command)
{
    CommandInterpreter::Answer answer;
    // Commands the interpreter does not answer in data mode get no reply.
    if (interpreter.dataModeAnswer(command, answer))
        answerInDataMode(answer.name, answer.payload);
}

void SimNode::escapeSlot()
{
    // With refuse-escape the node stays in data mode and sends no OK.
    if (options.refuseEscape) {
        qCDebug(simulatorLog) << "node" << m_index + 1 << "refused the escape";
        return;
    }
    setCommandMode(true);
    sendToHost(ModemProtocol::OkAnswer);
}

void SimNode::commandLineSlot(QString line)
{
    // Leaving command mode also hands over the data held while it lasted.
    if (line == QString::fromLatin1(ModemProtocol::commandLine(ModemProtocol::DataModeCommand))) {
        setCommandMode(false);
        flushReceived();
        return;
    }
    for (const QString& answer : interpreter.commandModeAnswer(line))
        sendToHost(answer.toLatin1() + ModemProtocol::CommandLineEnd);
}

void SimNode::sentSlot(QByteArray data)
{
    SimNode* to = peer();
    // If the peer vanished while the packet was on the water, the data is lost.
    if (!to)
        return;
    // The airtime already passed in the transmitter's timer, so only the propagation delay is
    // added here.
    water.carry(this, to, water.propagationMs(this, to), [to, data] { to->receiveData(data); });
}

void SimNode::garbageSlot()
{
    // Skipped in command mode, but the timer restarts either way.
    if (!commandMode)
        sendToHost(MalformedAnswers::pick(random));
    garbageTimer.start(GarbageMinMs + int(random.bounded(GarbageMaxMs - GarbageMinMs)));
}

SimNode* SimNode::peer() const
{
    SimNode* node = water.nodeWithAddress(remoteAddress());
    // A remote address equal to the node's own counts as no peer.
    return node == this ? nullptr : node;
}

QString SimNode::linkStatus() const
{
    if (!peer())
        return "OFFLINE NOPEER";
    // Three states: no peer, a peer with the link open, or a peer with the link closed by an
    // action.
    return acousticLinkOpen ? ModemProtocol::OnlineStable : "OFFLINE CLOSED";
}

void SimNode::sendToHost(const QByteArray& bytes)
{
    link->send(bytes);
}

void SimNode::answerInDataMode(const QByteArray& name, const QByteArray& payload)
{
    // In command mode the report is dropped, not queued.
    if (!commandMode)
        sendToHost(ModemProtocol::answerLine(name, payload));
}

void SimNode::setCommandMode(bool on)
{
    qCDebug(simulatorLog) << "node" << m_index + 1 << (on ? "command mode" : "data mode");
    commandMode = on;
    // The scanner parses the following input by this mode.
    scanner->setCommandMode(on);
}

void SimNode::flushReceived()
{
    // Data stays held in command mode or while no host is connected.
    if (commandMode || received.isEmpty() || !link->hasHost())
        return;
    // Emptied first: what the host does not take comes back into it.
    const QByteArray data = received;
    received.clear();
    link->sendData(data);
}

void SimNode::store()
{
    // Without a state file, storing does nothing.
    if (options.stateFile.isEmpty())
        return;
    QSettings store(options.stateFile, QSettings::IniFormat);
    store.beginGroup(QString("node%1").arg(m_index + 1));
    m_settings.save(store);
}
