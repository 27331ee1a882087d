/*
 * Appends each fix in call order with its time converted to UTC; points() returns the list by
 * reference.
 */
#include "TrackRecorder.h"

#include "Georeferencer.h"

void TrackRecorder::record(const GeoFix& fix, const QDateTime& utc)
{
    track.append({ utc.toUTC(), fix.latitude, fix.longitude, fix.depth, fix.vesselLatitude, fix.vesselLongitude });
}

void TrackRecorder::clear()
{
    track.clear();
}

const QVector<TrackPoint>& TrackRecorder::points() const
{
    return track;
}
