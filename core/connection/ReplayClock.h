#ifndef REPLAYCLOCK_H
#define REPLAYCLOCK_H

#include <QtGlobal>

#include <functional>

// Maps a recording's timestamps (µs) to the wall clock (ms) for one playback
// speed. Pausing holds the position; a seek or a new speed rebases, so the
// position never jumps when the user changes either.
class ReplayClock
{
public:
    using Now = std::function<qint64()>; // monotonic milliseconds
    static constexpr int maxSpeed = 0;   // everything is due at once

    explicit ReplayClock(Now now = monotonicNow);

    void setSpeed(int speed);
    int speed() const;
    void pause();
    void resume();
    bool isPaused() const;
    // From now on the recording stands at recordingUs.
    void seek(qint64 recordingUs);
    // Where the recording stands now (at max speed: where it was last put).
    qint64 position() const;
    // Wall milliseconds until recordingUs is due: 0 when due, -1 while paused.
    qint64 msUntil(qint64 recordingUs) const;

private:
    static qint64 monotonicNow();

    Now m_now;
    int m_speed = 1;
    bool m_paused = false;
    qint64 m_anchorUs = 0;
    qint64 m_anchorMs = 0;
};

#endif
