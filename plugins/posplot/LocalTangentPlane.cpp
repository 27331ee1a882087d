/*
 * Maps between metres north and east of an origin and latitude and longitude. The constructor
 * works out metres per radian at the origin's latitude once. After that, each conversion is one
 * linear scaling, and longitudes are wrapped into (-180, 180].
 */
#include "LocalTangentPlane.h"

#include <QtMath>

#include <cmath>

namespace {
double normalisedLongitude(double degrees)
{
    // fmod keeps the sign. For example, 190 becomes -170, and -540 gives -180, which wraps to 180.
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped > 180)
        wrapped -= 360;
    else if (wrapped <= -180)
        wrapped += 360;
    return wrapped;
}
} // namespace

LocalTangentPlane::LocalTangentPlane(double latitude, double longitude)
    : latitude(latitude)
    , longitude(longitude)
{
    const double e2 = Flattening * (2 - Flattening);
    const double s = std::sin(qDegreesToRadians(latitude));
    const double w = 1 - e2 * s * s;
    // Meridional radius a(1-e²)/w^1.5, and prime-vertical radius a/√w scaled by cos(latitude) for
    // east.
    metresPerRadianNorth = SemiMajorAxis * (1 - e2) / (w * std::sqrt(w));
    metresPerRadianEast = SemiMajorAxis / std::sqrt(w) * std::cos(qDegreesToRadians(latitude));
}

bool LocalTangentPlane::isUsable() const
{
    // Checks only the origin; beyond MaxLatitude the east scale shrinks toward zero.
    return qIsFinite(latitude) && qIsFinite(longitude) && qAbs(latitude) <= MaxLatitude && qAbs(longitude) <= 180;
}

double LocalTangentPlane::latitudeAt(double north) const
{
    return latitude + qRadiansToDegrees(north / metresPerRadianNorth);
}

double LocalTangentPlane::longitudeAt(double east) const
{
    return normalisedLongitude(longitude + qRadiansToDegrees(east / metresPerRadianEast));
}

double LocalTangentPlane::eastOf(double otherLongitude) const
{
    // The difference is wrapped before scaling. For example, origin 179 and other -179 give -358,
    // which wraps to 2 degrees east.
    return qDegreesToRadians(normalisedLongitude(otherLongitude - longitude)) * metresPerRadianEast;
}

double LocalTangentPlane::northOf(double otherLatitude) const
{
    return qDegreesToRadians(otherLatitude - latitude) * metresPerRadianNorth;
}
