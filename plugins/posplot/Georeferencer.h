#ifndef GEOREFERENCER_H
#define GEOREFERENCER_H

#include "VesselState.h"

#include <QString>

// One USBL fix as the modem gives it, in metres. Uncompensated, in the
// transducer's own frame: x to starboard, y ahead, z up. Compensated, the
// modem has already levelled and turned it with its own sensors: x east,
// y north, z up.
struct UsblFix
{
    double x = 0;
    double y = 0;
    double z = 0;
    bool compensated = false;
};

// How the transducer and the GPS antenna sit on the vessel.
struct GeoreferenceSettings
{
    // From the GPS antenna to the transducer, in the vessel's frame.
    double leverForward = 0;
    double leverStarboard = 0;
    double leverDown = 0;
    // Height of the GPS antenna above the waterline, so that depths count
    // from the sea surface.
    double antennaHeight = 0;
    // The transducer's turn against the vessel: yaw clockwise seen from
    // above, pitch its forward axis up, roll its starboard side down; applied
    // yaw, then pitch, then roll. Degrees.
    double mountYaw = 0;
    double mountPitch = 0;
    double mountRoll = 0;
    // Whether the vessel's pitch and roll come from a sensor; without one the
    // vessel is taken as level.
    bool useAttitude = true;
    // Sensor data older than this makes no fix.
    int staleMs = 3000;
};

// Where a fix puts the target on the earth, or why it puts it nowhere.
struct GeoFix
{
    bool valid = false;
    QString problem;
    double latitude = 0;
    double longitude = 0;
    // Metres below the sea surface.
    double depth = 0;
    double vesselLatitude = 0;
    double vesselLongitude = 0;
    // Degrees true; NaN when no current heading was known.
    double vesselHeading = qQNaN();
};

// Turns a USBL fix into latitude, longitude and depth by the vessel's
// position, heading and attitude: transducer to vessel frame by the mounting
// angles, vessel to local level frame (north, east, down) by heading, pitch
// and roll, plus the lever arm from the GPS antenna, then onto WGS-84 by a
// plane tangent at the antenna. What the modem compensated itself is not
// turned again.
class Georeferencer
{
public:
    explicit Georeferencer(const GeoreferenceSettings& settings = GeoreferenceSettings());

    const GeoreferenceSettings& settings() const;
    // nowMs: the monotonic time, against which sensor data counts as stale.
    GeoFix georeference(const UsblFix& fix, const VesselState& vessel, qint64 nowMs) const;

private:
    bool needsHeading(const UsblFix& fix) const;
    bool needsAttitude(const UsblFix& fix) const;
    bool hasLeverArm() const;

    GeoreferenceSettings config;
};

#endif
