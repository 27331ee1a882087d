/*
 * Keeps one modem open for the bridge. start builds the connection and the Modem, wires their loss
 * and mode signals, and makes the first open attempt. Any failure or loss stops polling and arms a
 * one-shot retry that calls openSlot again, so reopening repeats each second until it succeeds.
 * While the modem is in data mode and there are queries, a repeating timer sends each back escape
 * sequence.
 */
#include "KeptLink.h"

#include "AbstractConnection.h"
#include "ConnectionFactory.h"
#include "Modem.h"

namespace {
constexpr int RetryMs = 1000;
constexpr int PollMs = 1000;
} // namespace

KeptLink::KeptLink(const QStringList& polledQueries, QObject* parent)
    : QObject(parent)
    , queries(polledQueries)
{
    retryTimer.setSingleShot(true);
    retryTimer.setInterval(RetryMs);
    pollTimer.setInterval(PollMs);
    connect(&retryTimer, &QTimer::timeout, this, &KeptLink::openSlot);
    connect(&pollTimer, &QTimer::timeout, this, &KeptLink::pollSlot);
}

KeptLink::~KeptLink()
{
    // Detached before the delete, so the modem's own closing does not reach linkLostSlot and arm
    // the retry again.
    if (m_modem) {
        m_modem->disconnect(this);
        m_modem->connection()->disconnect(this);
    }
    delete m_modem;
}

bool KeptLink::start(const QString& interfaceName, const QString& address, QString& error)
{
    AbstractConnection* connection = ConnectionFactory::create(interfaceName, address);
    if (!connection) {
        error = "unknown interface " + interfaceName;
        return false;
    }
    m_modem = new Modem(connection);
    connect(m_modem, &Modem::connectionFailed, this, &KeptLink::linkLostSlot);
    connect(m_modem, &Modem::disconnected, this, &KeptLink::linkLostSlot);
    // A link that goes down before any data came is no loss to the driver,
    // but still one to reopen.
    connect(connection, &AbstractConnection::disconnected, this, &KeptLink::linkLostSlot);
    connect(m_modem, &Modem::switchedToDataMode, this, &KeptLink::dataModeSlot);
    connect(m_modem, &Modem::switchedToCommandMode, this, &KeptLink::commandModeSlot);
    openSlot();
    return true;
}

Modem* KeptLink::modem() const
{
    return m_modem;
}

void KeptLink::openSlot()
{
    if (!m_modem->open())
        retryTimer.start();
}

void KeptLink::linkLostSlot()
{
    pollTimer.stop();
    // A pending retry means this loss is already handled. When both Modem::disconnected and the
    // connection's disconnected fire, only the first closes and restarts.
    if (retryTimer.isActive())
        return;
    m_modem->close();
    retryTimer.start();
}

void KeptLink::dataModeSlot()
{
    // The isActive check keeps a repeated data-mode signal from restarting the poll period.
    if (!queries.isEmpty() && !pollTimer.isActive())
        pollTimer.start();
}

void KeptLink::commandModeSlot()
{
    pollTimer.stop();
}

void KeptLink::pollSlot()
{
    for (const QString& query : queries)
        m_modem->sendBackEscSeq(query, QString());
}
