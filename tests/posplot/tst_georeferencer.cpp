/*
 * Checks Georeferencer against places computed by an independent route: each row's expected north
 * and east offsets are stepped out along the tangent plane in earth-centred coordinates on the
 * WGS84 ellipsoid, and the result must land within 0.1 m. A second table decides which stale or
 * missing sensor times make the georeferencer refuse a fix. A third checks that LocalTangentPlane
 * turns offsets into coordinates and back. vesselAt stamps every sensor time with Now, so states
 * built with it are fresh unless a test changes those times.
 */
#include "Georeferencer.h"
#include "LocalTangentPlane.h"

#include <QtTest>

#include <cmath>

// Registering the structs lets them be used as QTest data columns.
Q_DECLARE_METATYPE(UsblFix)
Q_DECLARE_METATYPE(GeoreferenceSettings)

namespace {
// The clock value passed to georeference; arrival times are given relative to it.
constexpr qint64 Now = 100000;
// WGS84 semi-major axis in metres and flattening; E2 is the first eccentricity squared, f(2 - f).
constexpr double A = 6378137.0;
constexpr double F = 1 / 298.257223563;
constexpr double E2 = F * (2 - F);

// The expected places come by another road than the plug-in's: through
// earth-centred Cartesian coordinates, exact on the ellipsoid.
struct Ecef
{
    double x, y, z;
};

// Points on the ellipsoid surface (height zero): n is the prime-vertical radius, and z is scaled
// by (1 - e²).
Ecef toEcef(double latitude, double longitude)
{
    const double phi = qDegreesToRadians(latitude);
    const double lambda = qDegreesToRadians(longitude);
    const double n = A / std::sqrt(1 - E2 * std::sin(phi) * std::sin(phi));
    return { n * std::cos(phi) * std::cos(lambda), n * std::cos(phi) * std::sin(lambda), n * (1 - E2) * std::sin(phi) };
}

// Latitude starts from the zero-height estimate and is refined ten times, each pass recomputing n
// and the height h. Longitude comes from atan2, so it always lies within ±180°.
void fromEcef(const Ecef& p, double& latitude, double& longitude)
{
    const double r = std::hypot(p.x, p.y);
    double phi = std::atan2(p.z, r * (1 - E2));
    for (int i = 0; i < 10; ++i) {
        const double n = A / std::sqrt(1 - E2 * std::sin(phi) * std::sin(phi));
        const double h = r / std::cos(phi) - n;
        phi = std::atan2(p.z, r * (1 - E2 * n / (n + h)));
    }
    latitude = qRadiansToDegrees(phi);
    longitude = qRadiansToDegrees(std::atan2(p.y, p.x));
}

// The place north and east metres from (latitude, longitude), along the
// tangent plane there.
void displaced(double latitude, double longitude, double north, double east, double& toLatitude, double& toLongitude)
{
    const double phi = qDegreesToRadians(latitude);
    const double lambda = qDegreesToRadians(longitude);
    Ecef p = toEcef(latitude, longitude);
    // Adds east times the local east unit vector (-sin λ, cos λ, 0) and north times the north unit
    // vector (-sin φ cos λ, -sin φ sin λ, cos φ). The point ends up slightly above the ellipsoid,
    // and fromEcef drops that height.
    p.x += -std::sin(lambda) * east - std::sin(phi) * std::cos(lambda) * north;
    p.y += std::cos(lambda) * east - std::sin(phi) * std::sin(lambda) * north;
    p.z += std::cos(phi) * north;
    fromEcef(p, toLatitude, toLongitude);
}

// Straight-line chord between two surface points; for the sub-metre differences tested, chord and
// arc agree.
double metresApart(double latitude1, double longitude1, double latitude2, double longitude2)
{
    const Ecef a = toEcef(latitude1, longitude1);
    const Ecef b = toEcef(latitude2, longitude2);
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

VesselState vesselAt(double latitude, double longitude, double heading, double pitch, double roll)
{
    VesselState state;
    state.latitude = latitude;
    state.longitude = longitude;
    state.heading = heading;
    state.pitch = pitch;
    state.roll = roll;
    state.positionAt = state.headingAt = state.attitudeAt = Now;
    return state;
}

UsblFix device(double starboard, double ahead, double up)
{
    // The final false marks the fix as not already compensated for heading and attitude.
    return { starboard, ahead, up, false };
}

// Lever arm in metres forward, starboard and down, plus mount yaw, pitch and roll in degrees;
// everything else keeps its default.
GeoreferenceSettings mounted(double forward, double starboard, double down, double yaw = 0, double pitch = 0,
                             double roll = 0)
{
    GeoreferenceSettings settings;
    settings.leverForward = forward;
    settings.leverStarboard = starboard;
    settings.leverDown = down;
    settings.mountYaw = yaw;
    settings.mountPitch = pitch;
    settings.mountRoll = roll;
    return settings;
}
} // namespace

class GeoreferencerTest : public QObject
{
    Q_OBJECT

private slots:
    void placesTheTarget_data();
    void placesTheTarget();
    void refusesStaleSensors_data();
    void refusesStaleSensors();
    void planeRoundTrip_data();
    void planeRoundTrip();
};

// Every expected offset (north, east, depth) is worked out by hand from the
// geometry in the row's name.
void GeoreferencerTest::placesTheTarget_data()
{
    // Worked example for "heading 180, lever arm and starboard fix": 5 forward points south (-5),
    // and starboard 2 + 10 = 12 points west (-12), 3 m down.
    QTest::addColumn<GeoreferenceSettings>("settings");
    QTest::addColumn<UsblFix>("fix");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("heading");
    QTest::addColumn<double>("pitch");
    QTest::addColumn<double>("roll");
    QTest::addColumn<double>("north");
    QTest::addColumn<double>("east");
    QTest::addColumn<double>("depth");

    // Rows built on plain expect default settings to mean no lever arm, no mount angles, no
    // antenna height and attitude in use.
    const GeoreferenceSettings plain;
    // A straight-down 100 m tilted 30° moves 100 sin 30 = 50 sideways and keeps 100 cos 30 ≈ 86.6
    // of depth.
    const double s30 = 50.0;
    const double c30 = 100 * std::sqrt(3.0) / 2;
    QTest::newRow("heading 0, 100 m ahead, 50 m down")
        << plain << device(0, 100, -50) << 59.9 << 10.7 << 0.0 << 0.0 << 0.0 << 100.0 << 0.0 << 50.0;
    QTest::newRow("heading 90: ahead is east")
        << plain << device(0, 100, -50) << 59.9 << 10.7 << 90.0 << 0.0 << 0.0 << 0.0 << 100.0 << 50.0;
    QTest::newRow("heading 180: ahead is south")
        << plain << device(0, 100, -50) << 59.9 << 10.7 << 180.0 << 0.0 << 0.0 << -100.0 << 0.0 << 50.0;
    QTest::newRow("heading 270: ahead is west")
        << plain << device(0, 100, -50) << 59.9 << 10.7 << 270.0 << 0.0 << 0.0 << 0.0 << -100.0 << 50.0;
    QTest::newRow("heading 90: starboard is south")
        << plain << device(30, 0, -10) << 59.9 << 10.7 << 90.0 << 0.0 << 0.0 << -30.0 << 0.0 << 10.0;
    QTest::newRow("heading 0, lever arm 5 ahead 2 starboard 3 down")
        << mounted(5, 2, 3) << device(0, 100, -50) << 59.9 << 10.7 << 0.0 << 0.0 << 0.0 << 105.0 << 2.0 << 53.0;
    QTest::newRow("heading 90, lever arm turns with the vessel")
        << mounted(5, 2, 3) << device(0, 100, -50) << 59.9 << 10.7 << 90.0 << 0.0 << 0.0 << -2.0 << 105.0 << 53.0;
    QTest::newRow("heading 180, lever arm and starboard fix")
        << mounted(5, 2, 3) << device(10, 0, 0) << 59.9 << 10.7 << 180.0 << 0.0 << 0.0 << -5.0 << -12.0 << 3.0;
    QTest::newRow("heading 270, lever arm aft")
        << mounted(-4, 1, 0) << device(0, 50, 0) << 59.9 << 10.7 << 270.0 << 0.0 << 0.0 << 1.0 << -46.0 << 0.0;
    // Mount yaw 90 turns the device's ahead into the vessel's starboard, which is east at heading
    // 0.
    QTest::newRow("transducer turned to starboard, heading 0")
        << mounted(0, 0, 0, 90) << device(0, 100, -50) << 59.9 << 10.7 << 0.0 << 0.0 << 0.0 << 0.0 << 100.0 << 50.0;
    QTest::newRow("transducer turned aft, heading 90")
        << mounted(0, 0, 0, 180) << device(0, 100, -50) << 59.9 << 10.7 << 90.0 << 0.0 << 0.0 << 0.0 << -100.0 << 50.0;
    QTest::newRow("transducer turned 45 to port, heading 45")
        << mounted(0, 0, 0, -45) << device(0, 100, 0) << 59.9 << 10.7 << 45.0 << 0.0 << 0.0 << 100.0 << 0.0 << 0.0;
    QTest::newRow("bow up 30: straight down leans ahead")
        << plain << device(0, 0, -100) << 59.9 << 10.7 << 0.0 << 30.0 << 0.0 << s30 << 0.0 << c30;
    QTest::newRow("starboard down 30: straight down leans to port")
        << plain << device(0, 0, -100) << 59.9 << 10.7 << 0.0 << 0.0 << 30.0 << 0.0 << -s30 << c30;
    QTest::newRow("starboard down 30, heading 90: port is north")
        << plain << device(0, 0, -100) << 59.9 << 10.7 << 90.0 << 0.0 << 30.0 << s30 << 0.0 << c30;
    QTest::newRow("transducer pitched 10 on a vessel pitched 20")
        << mounted(0, 0, 0, 0, 10) << device(0, 0, -100) << 59.9 << 10.7 << 0.0 << 20.0 << 0.0 << s30 << 0.0 << c30;
    QTest::newRow("transducer rolled 30 to port")
        << mounted(0, 0, 0, 0, 0, -30) << device(0, 0, -100) << 59.9 << 10.7 << 0.0 << 0.0 << 0.0 << 0.0 << s30 << c30;
    // Yaw is applied before pitch: ahead turned to starboard lies along the pitch axis, so bow-up
    // 30 leaves it 100 east at depth 0.
    QTest::newRow("transducer yawed, vessel pitched: yaw first")
        << mounted(0, 0, 0, 90) << device(0, 100, 0) << 59.9 << 10.7 << 0.0 << 30.0 << 0.0 << 0.0 << 100.0 << 0.0;
    QTest::newRow("equator, heading 90") << plain << device(0, 1000, -30) << 0.0 << 0.0 << 90.0 << 0.0 << 0.0 << 0.0
                                         << 1000.0 << 30.0;
    // Heading 180 puts 800 ahead plus 2 of lever due south (-802); depth is 100 + 1 = 101.
    QTest::newRow("southern hemisphere, heading 180")
        << mounted(2, 0, 1) << device(0, 800, -100) << -33.9 << 151.2 << 180.0 << 0.0 << 0.0 << -802.0 << 0.0 << 101.0;
    QTest::newRow("east across the antimeridian")
        << plain << device(0, 500, -20) << 10.0 << 179.999 << 90.0 << 0.0 << 0.0 << 0.0 << 500.0 << 20.0;

    GeoreferenceSettings high = plain;
    high.antennaHeight = 3;
    // 50 down from an antenna 3 m above the water is 47 below it.
    QTest::newRow("antenna 3 m above the water")
        << high << device(0, 100, -50) << 59.9 << 10.7 << 0.0 << 0.0 << 0.0 << 100.0 << 0.0 << 47.0;
    GeoreferenceSettings level = plain;
    level.useAttitude = false;
    // With attitude not used, pitch 30 and roll 20 are ignored and straight down stays 100 down.
    QTest::newRow("no attitude sensor: the vessel taken as level")
        << level << device(0, 0, -100) << 59.9 << 10.7 << 0.0 << 30.0 << 20.0 << 0.0 << 0.0 << 100.0;

    // A compensated fix is already starboard-east, ahead-north, up: 30 east, 40 north, 20 down
    // whatever the heading, mount or attitude.
    const UsblFix compensated { 30, 40, -20, true };
    QTest::newRow("compensated: neither turned nor levelled again")
        << mounted(0, 0, 0, 90, 5, 5) << compensated << 59.9 << 10.7 << 123.0 << 10.0 << 10.0 << 40.0 << 30.0 << 20.0;
    // Only the lever arm turns: 5 forward at heading 90 adds 5 east (30 + 5 = 35), and 2 down adds
    // to 20.
    QTest::newRow("compensated: the lever arm still turns with the vessel")
        << mounted(5, 0, 2) << compensated << 59.9 << 10.7 << 90.0 << 0.0 << 0.0 << 40.0 << 35.0 << 22.0;
}

void GeoreferencerTest::placesTheTarget()
{
    QFETCH(GeoreferenceSettings, settings);
    QFETCH(UsblFix, fix);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, heading);
    QFETCH(double, pitch);
    QFETCH(double, roll);
    QFETCH(double, north);
    QFETCH(double, east);
    QFETCH(double, depth);

    const GeoFix got
        = Georeferencer(settings).georeference(fix, vesselAt(latitude, longitude, heading, pitch, roll), Now);
    QVERIFY2(got.valid, qPrintable(got.problem));
    double expectedLatitude = 0;
    double expectedLongitude = 0;
    displaced(latitude, longitude, north, east, expectedLatitude, expectedLongitude);
    // Comparing in metres keeps one tolerance everywhere, including across the antimeridian, where
    // longitudes jump by 360°.
    const double off = metresApart(got.latitude, got.longitude, expectedLatitude, expectedLongitude);
    QVERIFY2(off < 0.1,
             qPrintable(QString("%1 m from %2 %3, at %4 %5")
                            .arg(off)
                            .arg(expectedLatitude, 0, 'f', 7)
                            .arg(expectedLongitude, 0, 'f', 7)
                            .arg(got.latitude, 0, 'f', 7)
                            .arg(got.longitude, 0, 'f', 7)));
    QVERIFY(qAbs(got.longitude) <= 180);
    QVERIFY2(qAbs(got.depth - depth) < 0.01, qPrintable(QString::number(got.depth)));
    // The vessel's own position must pass through unchanged.
    QCOMPARE(got.vesselLatitude, latitude);
    QCOMPARE(got.vesselLongitude, longitude);
}

void GeoreferencerTest::refusesStaleSensors_data()
{
    // Ages are milliseconds before Now, and -1 means the part never arrived. With a 3000 ms limit,
    // an age of 3000 is accepted and 3001 refused.
    QTest::addColumn<bool>("compensated");
    QTest::addColumn<double>("leverForward");
    QTest::addColumn<bool>("useAttitude");
    QTest::addColumn<qint64>("positionAge");
    QTest::addColumn<qint64>("headingAge");
    QTest::addColumn<qint64>("attitudeAge");
    QTest::addColumn<bool>("made");

    const qint64 fresh = 0;
    const qint64 old = 3001;
    const qint64 never = -1;
    QTest::newRow("all fresh") << false << 0.0 << true << fresh << fresh << fresh << true;
    QTest::newRow("just within the limit") << false << 0.0 << true << qint64(3000) << fresh << fresh << true;
    QTest::newRow("position stale") << false << 0.0 << true << old << fresh << fresh << false;
    QTest::newRow("no position yet") << false << 0.0 << true << never << fresh << fresh << false;
    QTest::newRow("heading stale") << false << 0.0 << true << fresh << old << fresh << false;
    QTest::newRow("attitude stale") << false << 0.0 << true << fresh << fresh << old << false;
    QTest::newRow("attitude stale but not used") << false << 0.0 << false << fresh << fresh << old << true;
    // With no lever arm, a compensated fix needs only the position. Once there is a lever arm,
    // heading and attitude are needed to turn it, so staleness in either refuses the fix.
    QTest::newRow("compensated at the antenna needs no heading")
        << true << 0.0 << true << fresh << never << never << true;
    QTest::newRow("compensated with a lever arm needs the heading")
        << true << 5.0 << true << fresh << old << fresh << false;
    QTest::newRow("compensated with a lever arm and stale attitude")
        << true << 5.0 << true << fresh << fresh << old << false;
    QTest::newRow("compensated, position stale") << true << 0.0 << true << old << fresh << fresh << false;
}

void GeoreferencerTest::refusesStaleSensors()
{
    QFETCH(bool, compensated);
    QFETCH(double, leverForward);
    QFETCH(bool, useAttitude);
    QFETCH(qint64, positionAge);
    QFETCH(qint64, headingAge);
    QFETCH(qint64, attitudeAge);
    QFETCH(bool, made);

    GeoreferenceSettings settings;
    settings.leverForward = leverForward;
    settings.useAttitude = useAttitude;
    settings.staleMs = 3000;
    VesselState vessel = vesselAt(59.9, 10.7, 45, 1, 2);
    // Turns an age into an arrival time, keeping -1 as never.
    auto arrived = [](qint64 age) { return age < 0 ? -1 : Now - age; };
    vessel.positionAt = arrived(positionAge);
    vessel.headingAt = arrived(headingAge);
    vessel.attitudeAt = arrived(attitudeAge);
    const GeoFix got = Georeferencer(settings).georeference({ 10, 20, -30, compensated }, vessel, Now);
    QCOMPARE(got.valid, made);
    // A problem text appears exactly when no fix is made.
    QCOMPARE(got.problem.isEmpty(), made);
}

void GeoreferencerTest::planeRoundTrip_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("east");
    QTest::addColumn<double>("north");

    // Rows sit on either side of ±180°, where the longitude must wrap, and at 80° N, where a
    // degree of longitude is short.
    QTest::newRow("mid latitudes") << 59.9 << 10.7 << 1234.5 << -987.6;
    QTest::newRow("west of the antimeridian") << -12.0 << 179.9999 << 2000.0 << 300.0;
    QTest::newRow("east of the antimeridian") << 45.0 << -179.9999 << -2000.0 << -300.0;
    QTest::newRow("high latitude") << 80.0 << 0.0 << 3000.0 << 3000.0;
}

// The north-up view measures positions back from the same plane.
void GeoreferencerTest::planeRoundTrip()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, east);
    QFETCH(double, north);

    const LocalTangentPlane plane(latitude, longitude);
    QVERIFY(plane.isUsable());
    // Each axis is converted on its own; converting back must recover the offset within a
    // micrometre.
    const double toLatitude = plane.latitudeAt(north);
    const double toLongitude = plane.longitudeAt(east);
    QVERIFY(qAbs(toLongitude) <= 180);
    QVERIFY(qAbs(plane.eastOf(toLongitude) - east) < 1e-6);
    QVERIFY(qAbs(plane.northOf(toLatitude) - north) < 1e-6);
}

// No application object is needed for pure arithmetic.
QTEST_APPLESS_MAIN(GeoreferencerTest)
#include "tst_georeferencer.moc"
