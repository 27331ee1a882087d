#ifndef SIMNODE_H
#define SIMNODE_H

#include "ChannelReport.h"
#include "CommandInterpreter.h"
#include "ModemSettings.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class HostInputScanner;
class HostLink;
class QRandomGenerator;
class Transmitter;
class UsblTracker;
class Water;
struct SimulatorOptions;

// One simulated modem: its host link, its mode, its settings and its share
// of the water. It answers its host as a modem does and sends and receives
// user data and instant messages through the water.
class SimNode : public QObject
{
    Q_OBJECT

public:
    SimNode(int index, const SimulatorOptions& options, Water& water, QRandomGenerator& random,
            QObject* parent);

    // Opens the host link; false when the port or the pseudo-terminal
    // cannot be had.
    bool start(quint16 port);
    // One line: where the host finds this node.
    QString description() const;

    int index() const;
    int localAddress() const;
    int remoteAddress() const;
    int soundSpeed() const;
    const ModemSettings& settings() const;

    // For the command interpreter: a value by key (null when there is no
    // such value), a setting, an action (false when `command` is none), an
    // instant message (the answer now, or empty when it comes later).
    QString query(const QString& key);
    ModemSettings::Result setParameter(const QString& key, const QString& value);
    bool runAction(const QString& command);
    QByteArray sendInstantMessage(const QString& command);

    // What arrives through the water.
    void receiveData(const QByteArray& data);
    // Also for the node's own notifications.
    void notifyHost(const QByteArray& payload);

private slots:
    void hostChangedSlot();
    void undeliveredSlot(QByteArray data);
    void userDataSlot(QByteArray stuffed);
    void backEscSeqSlot(QString command);
    void escapeSlot();
    void commandLineSlot(QString line);
    void sentSlot(QByteArray data);
    void garbageSlot();

private:
    SimNode* peer() const;
    QString linkStatus() const;
    void sendToHost(const QByteArray& bytes);
    void answerInDataMode(const QByteArray& name, const QByteArray& payload);
    void setCommandMode(bool on);
    void flushReceived();
    void store();

    const int m_index;
    const SimulatorOptions& options;
    Water& water;
    QRandomGenerator& random;
    ModemSettings m_settings;
    HostLink* link;
    HostInputScanner* scanner;
    Transmitter* transmitter;
    UsblTracker* usbl;
    ChannelReport channel;
    CommandInterpreter interpreter;
    QByteArray received; // user data waiting for a host in data mode
    bool commandMode;
    bool acousticLinkOpen;
    int dropCount;
    int messageGeneration; // bumped to forget the reports of messages in flight
    int messagesInFlight;
    QTimer garbageTimer;
};

#endif
