#ifndef RATEMETER_H
#define RATEMETER_H

#include <QElapsedTimer>
#include <QList>
#include <QPair>

// Bytes per second of a growing total over the last few seconds: the modem
// reports what it sent about once a second, so one report alone says little.
class RateMeter
{
public:
    RateMeter();

    void add(qint64 total);
    // 0 until two reports span some time; decays once the total stops growing.
    double rate() const;

private:
    QElapsedTimer clock;
    QList<QPair<qint64, qint64>> samples; // (ms since start, total)
};

#endif
