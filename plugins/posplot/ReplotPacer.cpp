/*
 * Paces draw(). request() draws now, or schedules the rest of the interval, timed from the owner's
 * last drawn().
 */
#include "ReplotPacer.h"

ReplotPacer::ReplotPacer(int minIntervalMs, std::function<void()> draw, QObject* parent)
    : QObject(parent)
    , minIntervalMs(minIntervalMs)
    , draw(std::move(draw))
{
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, [this] { this->draw(); });
}

void ReplotPacer::request()
{
    if (timer.isActive())
        return;
    // Before the first drawn() the clock is invalid and counts as a full interval gone, so the
    // first request draws at once.
    const qint64 elapsed = since.isValid() ? since.elapsed() : minIntervalMs;
    if (elapsed >= minIntervalMs)
        draw();
    else
        timer.start(int(minIntervalMs - elapsed));
}

void ReplotPacer::drawn()
{
    timer.stop();
    since.start();
}
