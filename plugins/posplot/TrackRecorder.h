#ifndef TRACKRECORDER_H
#define TRACKRECORDER_H

#include <QDateTime>
#include <QVector>

struct GeoFix;

// One georeferenced fix as a session keeps it.
struct TrackPoint
{
    QDateTime utc;
    double latitude;
    double longitude;
    double depth;
    double vesselLatitude;
    double vesselLongitude;
};

// The target's and the vessel's tracks of a session, as the fixes were made.
class TrackRecorder
{
public:
    void record(const GeoFix& fix, const QDateTime& utc);
    void clear();
    const QVector<TrackPoint>& points() const;

private:
    QVector<TrackPoint> track;
};

#endif
