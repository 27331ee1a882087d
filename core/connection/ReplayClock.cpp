/*
 * Turns recording time into wall time from one anchor pair: a recording position and the clock
 * reading when it was set. Speed changes, pauses and seeks first move the anchor to the current
 * position, so arithmetic spans one steady speed.
 */
#include "ReplayClock.h"

#include <chrono>
#include <utility>

ReplayClock::ReplayClock(Now now)
    : m_now(std::move(now))
    , m_anchorMs(m_now())
{
}

void ReplayClock::setSpeed(int speed)
{
    seek(position());
    // Rebased at the old speed first; a negative speed is clamped to 0, the fastest pace.
    m_speed = qMax(maxSpeed, speed);
}

int ReplayClock::speed() const
{
    return m_speed;
}

void ReplayClock::pause()
{
    if (m_paused)
        return;
    seek(position());
    m_paused = true;
}

void ReplayClock::resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    m_anchorMs = m_now();
}

bool ReplayClock::isPaused() const
{
    return m_paused;
}

void ReplayClock::seek(qint64 recordingUs)
{
    m_anchorUs = recordingUs;
    m_anchorMs = m_now();
}

qint64 ReplayClock::position() const
{
    if (m_paused || m_speed == maxSpeed)
        return m_anchorUs;
    // Example: anchor 0 µs at 1000 ms, now 1500 ms, speed 2: 500 × 1000 × 2 = 1,000,000 µs.
    return m_anchorUs + (m_now() - m_anchorMs) * 1000 * m_speed;
}

qint64 ReplayClock::msUntil(qint64 recordingUs) const
{
    if (m_paused)
        return -1;
    if (m_speed == maxSpeed || recordingUs <= m_anchorUs)
        return 0;
    // Rounded up: a timer that fires a little early would find nothing due.
    const qint64 usPerMs = 1000 * qint64(m_speed);
    // Example: speed 1, anchor 0 µs at 1000 ms, target 2500 µs: (2500 + 999) / 1000 = 3, so due at
    // 1003 ms.
    const qint64 dueMs = m_anchorMs + (recordingUs - m_anchorUs + usPerMs - 1) / usPerMs;
    return qMax<qint64>(0, dueMs - m_now());
}

qint64 ReplayClock::monotonicNow()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
