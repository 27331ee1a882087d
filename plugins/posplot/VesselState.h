#ifndef VESSELSTATE_H
#define VESSELSTATE_H

#include <QDateTime>
#include <QString>
#include <QtNumeric>

// What the ship's sensors last said. NaN = not known. The arrival times are
// monotonic milliseconds (QElapsedTimer style), -1 until a part arrives, so
// a part that stopped coming shows as stale rather than as still true.
struct VesselState
{
    double latitude = qQNaN();    // degrees WGS-84, north positive
    double longitude = qQNaN();   // degrees, east positive
    double heading = qQNaN();     // degrees true, [0, 360)
    double pitch = qQNaN();       // degrees, bow up positive
    double roll = qQNaN();        // degrees, starboard down positive
    QDateTime positionTime;       // UTC time of the position fix as the sensor gave it
    qint64 positionAt = -1;
    qint64 headingAt = -1;
    qint64 attitudeAt = -1;

    // Known and not older than staleMs at nowMs.
    bool hasPosition(qint64 nowMs, qint64 staleMs) const;
    bool hasHeading(qint64 nowMs, qint64 staleMs) const;
    bool hasAttitude(qint64 nowMs, qint64 staleMs) const;

    // In words for the user, each part marked when it is stale or not known:
    // "48.117300° N, 11.516667° E, heading 274.1°, pitch -1.5°, roll 2.5°".
    QString describe(qint64 nowMs, qint64 staleMs) const;
};

#endif
