/*
 * Runs one source's open and close cycle. start() resets the backoff and opens. failed() closes
 * and arms a retry that reopens, doubling the delay up to LastRetryMs. reached() sets the delay
 * back to FirstRetryMs.
 */
#include "SensorLink.h"

#include "PosplotLog.h"

#include <algorithm>

SensorLink::SensorLink(QObject* parent)
    : QObject(parent)
{
    retryTimer.setSingleShot(true);
    connect(&retryTimer, &QTimer::timeout, this, &SensorLink::retrySlot);
}

void SensorLink::start(const SensorSource& source)
{
    // Stopping first lets start() switch sources while a link is running.
    stop();
    current = source;
    running = true;
    retryMs = FirstRetryMs;
    open();
}

void SensorLink::stop()
{
    running = false;
    retryTimer.stop();
    close();
}

void SensorLink::retrySlot()
{
    close();
    open();
}

void SensorLink::reached()
{
    retryMs = FirstRetryMs;
    qCDebug(lcPosplot) << "Vessel sensors reading" << current.describe();
    emit status(tr("Reading %1").arg(current.describe()));
}

void SensorLink::failed(const QString& why)
{
    // One failure often comes as several signals (an error, then the end).
    if (!running || retryTimer.isActive())
        return;
    close();
    const QString text = tr("%1: %2; trying again in %3 s").arg(current.describe(), why).arg(retryMs / 1000.0);
    qCDebug(lcPosplot) << "Vessel sensors:" << text;
    retryTimer.start(retryMs);
    // The delays run 500, 1000, 2000 and 4000 ms, then 5000 ms for every later retry.
    retryMs = std::min(retryMs * 2, LastRetryMs);
    emit problem(text);
}
