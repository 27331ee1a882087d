#ifndef FREESPACEPACER_H
#define FREESPACEPACER_H

#include <QtGlobal>

// Decides when the driver asks the modem for its free space while user data
// waits for room. It keeps an estimate of when the modem's buffer will have
// sent everything written to it, from the rate the buffer drains at (the bit
// rate the modem reports, or the drain seen between answers), and asks just
// early enough that the answer and the next write arrive before the buffer
// runs dry: a fast link stays full, a slow one is asked no more often than
// it gains room. Times are milliseconds on one steady clock.
class FreeSpacePacer
{
public:
    // Until a rate is known (the modem reports it once a second), how soon
    // to ask; each answer with little room doubles it, so a slow link is
    // asked a few times and a fast one is kept going.
    static constexpr int UnknownRateDelayMs = 10;

    FreeSpacePacer();

    // A new link: nothing is known about it.
    void reset();
    // The bit rate the modem reports for our direction.
    void setBitrate(qint64 bitsPerSecond);
    // The most a write at `now` may hand the modem, whatever its room. A
    // modem sends what its buffer holds as one packet, so a buffer filled
    // while idle goes out whole and then idles until refilled; handed half,
    // it sends that half while the other half is written.
    qint64 allowance(double now) const;
    // `bytes` stuffed data bytes went to the modem at `now`.
    void written(double now, qint64 bytes);
    // A free-space answer at `now` to a request sent at `sentAt`:
    // `reported` is the room the modem gave, `writtenSince` what had been
    // written after the request and so is not in the report.
    void answered(double now, double sentAt, int reported, qint64 writtenSince);
    // How many milliseconds from `now` to wait before asking again while
    // user data waits.
    int delayMs(double now) const;

    // Bytes per millisecond the buffer drains at; 0 while unknown.
    double rate() const;
    // The modem's buffer as the largest room it ever reported.
    int bufferBytes() const { return capacity; }
    // Smoothed time from a request to its answer.
    double latencyMs() const { return latency; }

private:
    // Room below this is a short answer: not worth a write on its own.
    int shortRoom() const;
    // Expected to have sent everything it was given.
    bool idle(double now) const;

    double reportedRate; // bytes per ms from the modem's bit rate, 0 unknown
    double drainRate; // bytes per ms seen between answers, 0 unknown
    double floorRate; // bytes per ms it drains at least, 0 unknown
    // Since when the modem has held data without being found empty, and
    // how much was written to it since; -1 while it is empty.
    double fillStartedAt;
    double fillBytes;
    int capacity;
    double latency;
    // When the modem is expected to have sent all it holds.
    double emptyAt;
    // Bytes in the modem after the last answer and the writes since.
    qint64 held;
    qint64 totalWritten;
    // The last answer: when, and what the modem held then (before the
    // writes that followed the request).
    double lastAnswerAt;
    qint64 heldAtLastRequest;
    qint64 writtenAtLastRequest;
    bool answeredBefore;
    // Drain seen over answers between which the modem never ran empty.
    qint64 drainedBytes;
    double drainedMs;
    // Answers in a row with little room; the waits after them grow.
    int shortAnswers;
    // What writes may still hand a modem found idle until the next answer;
    // -1 for no limit.
    qint64 burstLeft;
};

#endif
