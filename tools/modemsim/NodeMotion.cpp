/*
 * Works out each node's position and heading from only its index and the time, so every caller
 * asking about the same moment gets the same layout. Node 0 stays at ship depth and only yaws. The
 * odd nodes circle and the even ones run a lawn-mower track. distance() gives the straight-line
 * range between two positions.
 */
#include "NodeMotion.h"

#include <QtMath>

#include <cmath>

namespace {
constexpr double ShipDepth = 5.0;
constexpr double YawAmplitude = 0.15; // radians
constexpr double YawPeriod = 60.0; // s
constexpr double Speed = 1.5; // m/s, a slow vehicle
constexpr double LegLength = 300.0;
constexpr double LegSpacing = 50.0;
constexpr int LegsPerSweep = 6;
} // namespace

NodeMotion::Position NodeMotion::position(int node, double seconds)
{
    if (node == 0)
        return { 0.0, 0.0, -ShipDepth };
    return node % 2 ? circle(node, seconds) : lawnMower(node, seconds);
}

double NodeMotion::heading(int node, double seconds)
{
    if (node == 0)
        return YawAmplitude * std::sin(2 * M_PI * seconds / YawPeriod);
    // Every node except 0 keeps a heading of zero.
    return 0.0;
}

double NodeMotion::distance(const Position& a, const Position& b)
{
    return std::sqrt(qPow(a.east - b.east, 2) + qPow(a.north - b.north, 2) + qPow(a.up - b.up, 2));
}

NodeMotion::Position NodeMotion::circle(int node, double seconds)
{
    // The angular rate Speed/radius keeps the speed along the circle at 1.5 m/s. Node 1 circles at
    // 150 m radius and 40 m depth, one lap in about 628 s.
    const double radius = 100.0 + 50.0 * node;
    const double angle = Speed * seconds / radius + node; // nodes start apart
    return { radius * std::cos(angle), radius * std::sin(angle), -(30.0 + 10.0 * node) };
}

// Back and forth along east-west legs, stepping north between them, and
// back south over the same legs once the sweep is done.
NodeMotion::Position NodeMotion::lawnMower(int node, double seconds)
{
    // A leg plus its step north takes 350/1.5 ≈ 233.3 s, so a sweep takes 1400 s. The 2800 s
    // period is folded so the second half runs back.
    const double legTime = (LegLength + LegSpacing) / Speed;
    const double sweepTime = legTime * LegsPerSweep;
    const double inSweep = std::fmod(seconds, 2 * sweepTime);
    const double along = inSweep < sweepTime ? inSweep : 2 * sweepTime - inSweep;
    // Without the clamp, along == sweepTime would give leg 6.
    const int leg = qMin(LegsPerSweep - 1, int(along / legTime));
    const double inLeg = (along - leg * legTime) * Speed;
    const double onLeg = qMin(inLeg, LegLength);
    // Example: at t = 300 s, leg 1 and inLeg 100 give east 200 going west, with north 50.
    const double east = leg % 2 ? LegLength - onLeg : onLeg;
    // The part of inLeg beyond 300 m is the 50 m step north between legs.
    const double north = leg * LegSpacing + qMax(0.0, inLeg - LegLength);
    return { east - LegLength / 2 + 20.0 * node, north + 80.0, -(40.0 + 10.0 * node) };
}
