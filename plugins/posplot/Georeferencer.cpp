/*
 * Turns a USBL fix into a GeoFix. It first refuses when the vessel data this fix needs is missing,
 * stale or too near a pole, putting a translated reason in problem. Otherwise it builds the
 * target's north-east-down offset from the GPS antenna and maps that offset onto latitude and
 * longitude by a tangent plane at the vessel. needsHeading and needsAttitude decide which sensors
 * count. A compensated fix with no lever arm therefore needs only a position.
 */
#include "Georeferencer.h"

#include "LocalTangentPlane.h"

#include <QCoreApplication>
#include <QtMath>

#include <array>
#include <cmath>

namespace {
// Vectors in (forward or north, starboard or east, down).
using Vector = std::array<double, 3>;

// Yaw about down, then pitch about starboard, then roll about forward: from
// a frame so turned into the one it is turned against.
Vector rotated(const Vector& v, double yawDegrees, double pitchDegrees, double rollDegrees)
{
    const double cy = std::cos(qDegreesToRadians(yawDegrees));
    const double sy = std::sin(qDegreesToRadians(yawDegrees));
    const double cp = std::cos(qDegreesToRadians(pitchDegrees));
    const double sp = std::sin(qDegreesToRadians(pitchDegrees));
    const double cr = std::cos(qDegreesToRadians(rollDegrees));
    const double sr = std::sin(qDegreesToRadians(rollDegrees));
    // Roll first (innermost), then pitch, then yaw.
    const Vector r { v[0], cr * v[1] - sr * v[2], sr * v[1] + cr * v[2] };
    const Vector p { cp * r[0] + sp * r[2], r[1], -sp * r[0] + cp * r[2] };
    // Example: yaw 90 and no pitch or roll turns (1, 0, 0) into (cos 90·1, sin 90·1, 0) = (0, 1,
    // 0). Forward becomes starboard, or east.
    return { cy * p[0] - sy * p[1], sy * p[0] + cy * p[1], p[2] };
}

Vector sum(const Vector& a, const Vector& b)
{
    return { a[0] + b[0], a[1] + b[1], a[2] + b[2] };
}

GeoFix refused(const char* why)
{
    GeoFix fix;
    // Looks up the text that the callers marked with QT_TRANSLATE_NOOP in the same "Georeferencer"
    // context.
    fix.problem = QCoreApplication::translate("Georeferencer", why);
    return fix;
}
} // namespace

Georeferencer::Georeferencer(const GeoreferenceSettings& settings)
    : config(settings)
{
}

const GeoreferenceSettings& Georeferencer::settings() const
{
    return config;
}

bool Georeferencer::hasLeverArm() const
{
    // Compared exactly: any non-zero component counts as an arm that heading must turn.
    return config.leverForward != 0 || config.leverStarboard != 0 || config.leverDown != 0;
}

bool Georeferencer::needsHeading(const UsblFix& fix) const
{
    // An uncompensated fix is in the transducer's frame and always needs turning. A compensated
    // one needs heading only to turn the lever arm.
    return !fix.compensated || hasLeverArm();
}

bool Georeferencer::needsAttitude(const UsblFix& fix) const
{
    // Attitude matters only where heading does, and only when the settings say a sensor supplies
    // it.
    return config.useAttitude && needsHeading(fix);
}

GeoFix Georeferencer::georeference(const UsblFix& fix, const VesselState& vessel, qint64 nowMs) const
{
    // The checks run in this order, so a missing position is reported before a missing heading or
    // attitude.
    if (!vessel.hasPosition(nowMs, config.staleMs))
        return refused(QT_TRANSLATE_NOOP("Georeferencer", "no current vessel position"));
    if (needsHeading(fix) && !vessel.hasHeading(nowMs, config.staleMs))
        return refused(QT_TRANSLATE_NOOP("Georeferencer", "no current vessel heading"));
    if (needsAttitude(fix) && !vessel.hasAttitude(nowMs, config.staleMs))
        return refused(QT_TRANSLATE_NOOP("Georeferencer", "no current vessel pitch and roll"));
    const LocalTangentPlane plane(vessel.latitude, vessel.longitude);
    if (!plane.isUsable())
        return refused(QT_TRANSLATE_NOOP("Georeferencer", "vessel position too close to a pole"));

    // Sensors this fix does not need are taken as zero, so stale values of them never enter the
    // result.
    const double pitch = needsAttitude(fix) ? vessel.pitch : 0;
    const double roll = needsAttitude(fix) ? vessel.roll : 0;
    const double heading = needsHeading(fix) ? vessel.heading : 0;
    const Vector lever { config.leverForward, config.leverStarboard, config.leverDown };
    Vector offset; // north, east, down from the antenna
    if (fix.compensated) {
        // The modem's vector is already north, east, up: (y, x, -z) makes it north, east, down.
        // Only the lever arm is turned by the vessel's attitude.
        offset = sum(rotated(lever, heading, pitch, roll), { fix.y, fix.x, -fix.z });
    } else {
        // Transducer x to starboard, y ahead, z up become forward, starboard, down.
        const Vector inTransducer { fix.y, fix.x, -fix.z };
        const Vector inVessel = rotated(inTransducer, config.mountYaw, config.mountPitch, config.mountRoll);
        // The mounting turn brings the fix into the vessel frame. There the lever arm is added,
        // and the sum is turned by heading, pitch and roll.
        offset = rotated(sum(lever, inVessel), heading, pitch, roll);
    }

    GeoFix result;
    result.valid = true;
    result.latitude = plane.latitudeAt(offset[0]);
    result.longitude = plane.longitudeAt(offset[1]);
    // The offset is counted down from the antenna. For example, 52 m down with a 2 m antenna
    // height gives a depth of 50 m.
    result.depth = offset[2] - config.antennaHeight;
    result.vesselLatitude = vessel.latitude;
    result.vesselLongitude = vessel.longitude;
    // Reported whenever a current heading exists, even if this fix did not need it; otherwise it
    // stays NaN.
    if (vessel.hasHeading(nowMs, config.staleMs))
        result.vesselHeading = vessel.heading;
    return result;
}
