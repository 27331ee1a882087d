#ifndef LOCALTANGENTPLANE_H
#define LOCALTANGENTPLANE_H

// Metres east and north of an origin on the WGS-84 ellipsoid, and back. The
// plane touches the ellipsoid at the origin and uses its radii of curvature
// there (meridional for north, prime vertical for east): within a few
// kilometres, as far as any USBL reaches, it is off by millimetres.
class LocalTangentPlane
{
public:
    static constexpr double SemiMajorAxis = 6378137.0;
    static constexpr double Flattening = 1 / 298.257223563;
    // Closer to a pole the east direction turns too fast for a plane.
    static constexpr double MaxLatitude = 89.0;

    LocalTangentPlane(double latitude, double longitude);

    bool isUsable() const;
    double latitudeAt(double north) const;
    // Longitude in (-180, 180], across the antimeridian as well.
    double longitudeAt(double east) const;
    double eastOf(double longitude) const;
    double northOf(double latitude) const;

private:
    double latitude;
    double longitude;
    double metresPerRadianNorth;
    double metresPerRadianEast;
};

#endif
