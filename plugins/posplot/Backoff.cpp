/*
 * Spaces out retries of a lost source: each failure starts the single-shot timer with the current
 * delay and then doubles it, up to a cap, and each success puts it back to the first delay.
 */
#include "Backoff.h"

#include "PosplotLog.h"

#include <algorithm>

Backoff::Backoff(QObject* parent)
    : QObject(parent)
{
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &Backoff::retry);
}

QString Backoff::retryLater(const QString& source, const QString& why)
{
    timer.start(delayMs);
    const QString text = tr("%1: %2; trying again in %3 s").arg(source, why).arg(delayMs / 1000.0);
    // The wait just started is the one reported; the doubled one is used next time, so the waits
    // go 500, 1000, 2000, 4000, 5000, 5000 ms.
    delayMs = std::min(delayMs * 2, LastMs);
    qCDebug(lcPosplot) << "Vessel sensors:" << text;
    return text;
}

QString Backoff::reached(const QString& source)
{
    reset();
    qCDebug(lcPosplot) << "Vessel sensors reading" << source;
    return tr("Reading %1").arg(source);
}
