/*
 * Each failure or drop of the connection (re)starts a one-shot 1 s timer whose timeout closes and
 * opens it again.
 */
#include "Retrier.h"

#include "AbstractConnection.h"

Retrier::Retrier(AbstractConnection& connection)
    : connection(connection)
{
    again.setSingleShot(true);
    again.setInterval(1000);
    connect(&again, &QTimer::timeout, this, &Retrier::attempt);
    connect(&connection, &AbstractConnection::connectionFailed, &again, qOverload<>(&QTimer::start));
    connect(&connection, &AbstractConnection::disconnected, &again, qOverload<>(&QTimer::start));
}

void Retrier::start()
{
    // Counts every open, the first included.
    ++m_attempts;
    // A failure reported by open() itself schedules the retry here.
    if (!connection.open())
        again.start();
}

void Retrier::attempt()
{
    connection.close();
    // The link-down that close() reports is no new failure.
    again.stop();
    start();
}
