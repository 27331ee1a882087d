/*
 * Binds a service widget to one owned Modem: setModem() wires the modem's signals to virtual slots
 * and relayed signals, and releaseModem() detaches the connection and deletes the modem.
 * Forwarding methods answer -1, false or an empty array when no modem is set. Reconnection runs
 * through start(), scheduleStart() and a single-shot restartTimer: a failed open, a failed
 * connection, a disconnect or a lost link schedules start() one second later. When the connection
 * reports a failure that needs the user, m_retryHeld stops retrying until reconnectNow(). Tracking
 * sub-services receive selected modem signals through lambdas and take this service as their
 * parent.
 */
#include "AbstractService.h"
#include "AbstractConnection.h"
#include "ChannelTrackingInterface.h"
#include "Modem.h"
#include "ModemProtocol.h"
#include "ServiceLog.h"
#include "UsblTrackingInterface.h"

namespace {
// Delay between a failure and the next open attempt.
constexpr int RestartDelayMs = 1000;
}

AbstractService::AbstractService(QWidget* parent)
    : QWidget(parent, Qt::WindowFlags())
    , modem(nullptr)
    , trackingService(nullptr)
    , usblTrackingService(nullptr)
    , subService(false)
{
    qCDebug(lcService) << "AbstractService constructor";
    // Single-shot, so each arming yields one attempt and a further attempt needs a further
    // failure.
    restartTimer.setSingleShot(true);
    restartTimer.setInterval(RestartDelayMs);
    connect(&restartTimer, &QTimer::timeout, this, &AbstractService::retrySlot);
}

AbstractService::~AbstractService()
{
    qCDebug(lcService) << "AbstractService destructor1";
    // Detaches from the connection before deleting the owned modem, so its teardown does not reach
    // connectionLostSlot().
    releaseModem();
    qCDebug(lcService) << "AbstractService destructor2";
}

void AbstractService::setModem(Modem* m)
{
    // Setting the same modem again must not delete it, which releaseModem() would do.
    if (m == modem)
        return;
    // The previous modem is deleted here even when m is null.
    releaseModem();
    modem = m;
    if (!modem)
        return;
    using S = AbstractService;
    // Some modem signals, such as status and error, are forwarded straight to this service's
    // signals of the same name.
    connect(modem, &Modem::bytesWritten, this, &S::bytesWrittenSlot);
    connect(modem, &Modem::bytesBuffered, this, &S::bytesBufferedSlot);
    connect(modem, &Modem::readyRead, this, &S::readyReadSlot);
    connect(modem, &Modem::status, this, &S::status);
    connect(modem, &Modem::error, this, &S::error);
    connect(modem, &Modem::connected, this, &S::connectedSlot);
    connect(modem, &Modem::connectionFailed, this, &S::connectionFailedSlot);
    connect(modem, &Modem::disconnected, this, &S::disconnectedSlot);
    connect(modem, &Modem::switchedToDataMode, this, &S::switchedToDataModeSlot);
    connect(modem, &Modem::switchedToCommandMode, this, &S::switchedToCommandModeSlot);
    connect(modem, &Modem::switchToCommandModeFailed, this, &S::switchToCommandModeFailedSlot);
    connect(modem, &Modem::commandAnswerAvailable, this, &S::commandAnswerAvailableSlot);
    connect(modem, &Modem::acousticLinkStatusAvailable, this, &S::acousticLinkStatusAvailable);
    connect(modem, &Modem::instantMessageAvailable, this, &S::instantMessageAvailableSlot);
    connect(modem, &Modem::instantMessageSentStatus, this, &S::instantMessageSentStatusSlot);
    connect(modem, &Modem::localAddressAvailable, this, &S::localAddressAvailable);
    connect(modem, &Modem::remoteAddressAvailable, this, &S::remoteAddressAvailable);
    connect(modem, &Modem::remoteAddressSettingSucceed, this, &S::remoteAddressSettingSucceed);
    connect(modem, &Modem::remoteAddressSettingFailed, this, &S::remoteAddressSettingFailed);
    connect(modem, &Modem::bytesDropped, this, &S::bytesDropped);
    connect(modem, &Modem::soundSpeedAvailable, this, &S::soundSpeedAvailable);
    connect(modem, &Modem::instantMessageReceived, this, &S::instantMessageReceivedSlot);
    connect(modem, &Modem::bufferFreeSpaceAvailable, this, &S::bufferFreeSpaceAvailable);
    connect(modem, &Modem::bytesLost, this, &S::bytesLost);
    // The modem reports a lost link only when it had been active and was not in
    // command mode; a link that goes down in any other state must be reopened too.
    if (AbstractConnection* connection = modem->connection())
        connect(connection, &AbstractConnection::disconnected, this, &S::connectionLostSlot);
}

void AbstractService::releaseModem()
{
    if (!modem)
        return;
    // Closing the old link must not look like a lost link to this service.
    if (AbstractConnection* connection = modem->connection())
        connection->disconnect(this);
    // The service owns the modem; the pointer is cleared so later calls see no modem.
    delete modem;
    modem = nullptr;
}

qint64 AbstractService::write(const QByteArray& data)
{
    // -1 marks that no modem is set.
    return modem ? modem->write(data) : -1;
}

bool AbstractService::sendBackEscSeq(const QString& command)
{
    return modem && modem->sendBackEscSeq(command, QString());
}

bool AbstractService::sendInstantMessage(const QString& message)
{
    return modem && modem->sendInstantMessage(message);
}

bool AbstractService::sendCommand(const QString& command)
{
    return modem && modem->sendCommand(command);
}

bool AbstractService::switchToDataMode()
{
    if (!modem) {
        qCDebug(lcService) << "Can't switch to Data Mode. Modem is not set";
        return false;
    }
    return modem->switchToDataMode();
}

bool AbstractService::switchToCommandMode()
{
    if (!modem) {
        qCDebug(lcService) << "Can't switch to Command Mode. Modem is not set";
        return false;
    }
    return modem->switchToCommandMode();
}

QByteArray AbstractService::readAll()
{
    return modem ? modem->readAll() : QByteArray();
}

void AbstractService::restartModem()
{
    sendBackEscSeq(ModemProtocol::RestartCommand);
}

void AbstractService::dropDataAndTerminateConnection()
{
    sendBackEscSeq(ModemProtocol::DropDataAndCloseCommand);
}

void AbstractService::dropData()
{
    if (modem)
        modem->dropData();
}

void AbstractService::dropInstantMessage()
{
    sendBackEscSeq(ModemProtocol::DropInstantMessagesCommand);
}

void AbstractService::dropAllAndTerminateConnection()
{
    sendBackEscSeq(ModemProtocol::DropAllAndCloseCommand);
}

void AbstractService::closeAcousticConnection()
{
    sendBackEscSeq(ModemProtocol::CloseAcousticLinkCommand);
}

void AbstractService::setRemoteAddress(int address)
{
    if (!modem)
        return;
    // Bypasses sendBackEscSeq() to reach the modem directly; pendingRemoteAddress is recorded
    // whether or not the send succeeded.
    modem->sendBackEscSeq(ModemProtocol::SetRemoteAddressCommand + QString::number(address), QString());
    modem->pendingRemoteAddress = address;
}

void AbstractService::requestRemoteAddress()
{
    sendBackEscSeq(ModemProtocol::RemoteAddressCommand);
}

void AbstractService::setTrackingService(AbstractService* sub)
{
    if (!sub)
        return;
    trackingService = sub;
    // Signals are wired only when a modem is already set, so this must follow setModem(); a sub
    // without the interface is still recorded but gets no channel data.
    auto* tracking = qobject_cast<ChannelTrackingInterface*>(sub);
    if (modem && tracking) {
        // Using sub as the connection context ends these connections when the sub-service is
        // destroyed.
        connect(modem, &Modem::rmsAvailable, sub,
                [tracking](const QString& channel, const QString& value) { tracking->rmsAvailable(channel, value); });
        connect(modem, &Modem::integrityLevelAvailable, sub, [tracking](const QString& channel, const QString& value) {
            tracking->integrityLevelAvailable(channel, value);
        });
        connect(modem, &Modem::logAvailable, sub, [tracking](const QStringList& lines) { tracking->logAvailable(lines); });
        connect(modem, &Modem::propagationTimeAvailable, sub,
                [tracking](int time) { tracking->propagationTimeAvailable(time); });
        connect(modem, &Modem::soundSpeedAvailable, sub, [tracking](int speed) { tracking->soundSpeedAvailable(speed); });
    } else if (!tracking) {
        qCWarning(lcService) << "Service" << sub->name << "takes no channel tracking data";
    }
    sub->setParentService(this);
}

void AbstractService::setUSBLTrackingService(AbstractService* sub)
{
    if (!sub)
        return;
    usblTrackingService = sub;
    // Same pattern as setTrackingService(), for USBL fixes only.
    auto* usbl = qobject_cast<UsblTrackingInterface*>(sub);
    if (modem && usbl) {
        connect(modem, &Modem::usblAvailable, sub, [usbl](int counter, int time, double x, double y, double z) {
            usbl->usblAvailableSlot(counter, time, x, y, z);
        });
    } else if (!usbl) {
        qCWarning(lcService) << "Service" << sub->name << "takes no USBL fixes";
    }
    sub->setParentService(this);
}

bool AbstractService::hasTrackingService() const
{
    return trackingService != nullptr;
}

bool AbstractService::hasUSBLTrackingService() const
{
    return usblTrackingService != nullptr;
}

void AbstractService::setParentService(AbstractService* service)
{
    m_parentService = service;
}

AbstractService* AbstractService::parentService() const
{
    return m_parentService;
}

void AbstractService::bytesWrittenSlot(qint64)
{
    qCDebug(lcService) << "This service has no bytesWrittenSlot implementation";
}

void AbstractService::bytesBufferedSlot(qint64)
{
    qCDebug(lcService) << "This service has no bytesBufferedSlot implementation";
}

void AbstractService::readyReadSlot()
{
    qCDebug(lcService) << "This service has no readReadSlot implementation";
    // Reads and discards what arrived, so the default leaves nothing unread on the modem.
    readAll();
}

void AbstractService::switchedToDataModeSlot()
{
}

void AbstractService::switchedToCommandModeSlot()
{
}

void AbstractService::switchToCommandModeFailedSlot()
{
}

void AbstractService::backEscSeqAnswerSlot(const QString&, const QString&)
{
}

void AbstractService::commandAnswerAvailableSlot(const QString&)
{
}

void AbstractService::instantMessageAvailableSlot(const QString&)
{
}

void AbstractService::instantMessageSentStatusSlot(bool)
{
}

void AbstractService::instantMessageReceivedSlot(int, const QString&)
{
}

bool AbstractService::isLinkUp() const
{
    return modem && modem->connection()->isConnected();
}

bool AbstractService::supportsTracking() const
{
    return true;
}

void AbstractService::focusInput()
{
}

void AbstractService::reset()
{
}

void AbstractService::showLinkState(bool up)
{
    // Disabling the widget disables all of its child widgets as well.
    setEnabled(up);
}

void AbstractService::retrySlot()
{
    start();
}

void AbstractService::connectedSlot()
{
    // A successful connection ends a held retry state.
    m_retryHeld = false;
    emit connected();
}

void AbstractService::connectionFailedSlot()
{
    // Closes the modem before the retry so that start() opens it afresh.
    if (modem)
        modem->close();
    scheduleStart();
}

void AbstractService::disconnectedSlot()
{
    emit disconnected();
    if (modem)
        modem->close();
    scheduleStart();
}

void AbstractService::connectionLostSlot()
{
    // Unlike disconnectedSlot(), the modem is not closed here; only the retry is scheduled.
    emit disconnected();
    scheduleStart();
}

void AbstractService::start()
{
    if (!modem) {
        qCDebug(lcService) << "Can't start service without connection!";
        return;
    }
    if (modem->connection()->isConnected())
        return; // came up while the retry waited
    qCDebug(lcService) << "Service: Opening modem";
    // A failed open arms the next attempt itself, so retries go on without any signal from the
    // modem.
    if (!modem->open())
        scheduleStart();
}

void AbstractService::reconnectNow()
{
    if (!modem)
        return;
    qCDebug(lcService) << "Service: reconnecting now";
    m_retryHeld = false;
    modem->close();
    // Closing a link that was up schedules a retry; this one replaces it.
    restartTimer.stop();
    start();
}

bool AbstractService::retryHeld() const
{
    return m_retryHeld;
}

bool AbstractService::retryScheduled() const
{
    return restartTimer.isActive();
}

void AbstractService::scheduleStart()
{
    // A failure flagged by failureNeedsUser() cancels any pending attempt and holds retrying until
    // reconnectNow().
    if (modem && modem->connection()->failureNeedsUser()) {
        restartTimer.stop();
        m_retryHeld = true;
        qCDebug(lcService) << "Service: retrying held:" << modem->connection()->failureText();
    } else if (!restartTimer.isActive()) {
        restartTimer.start();
    }
    // Emitted in both cases; listeners tell them apart through retryHeld().
    emit retrying();
}

void AbstractService::setError(const QString& text)
{
    // The text stays in lastError after the signal.
    lastError = text;
    qCDebug(lcService) << "Service error: " << text;
    emit error(lastError);
}

void AbstractService::setStatus(const QString& text)
{
    qCDebug(lcService) << "Service status: " << text;
    emit status(text);
}
