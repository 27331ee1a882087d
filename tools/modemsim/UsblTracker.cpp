/*
 * Keeps the latest position fix of the node's remote peer. A timer every 2 s takes the offset
 * between the two positions in the water and adds noise. It stores the offset in east, north and
 * up, and also turned into the modem's own frame by its heading. fix formats the counter, the
 * remote address and one of the two vectors as a comma-separated line.
 */
#include "UsblTracker.h"

#include "SimNode.h"
#include "Water.h"

#include <QRandomGenerator>
#include <QStringList>

#include <cmath>

namespace {
constexpr int FixIntervalMs = 2000;
constexpr double NoiseMetres = 0.3;
constexpr int Decimals = 2;
} // namespace

UsblTracker::UsblTracker(const Water& water, const SimNode& node, QRandomGenerator& random, QObject* parent)
    : QObject(parent)
    , water(water)
    , node(node)
    , random(random)
    , counter(0)
    , remoteAddress(0)
    , compensated { 0, 0, 0 }
    , own { 0, 0, 0 }
{
    fixTimer.setInterval(FixIntervalMs);
    connect(&fixTimer, &QTimer::timeout, this, &UsblTracker::takeFixSlot);
    fixTimer.start();
    // The first fix as soon as every node is in the water.
    QTimer::singleShot(0, this, &UsblTracker::takeFixSlot);
}

QByteArray UsblTracker::fix(bool motionCompensated) const
{
    // For example, "5,2,1.20,-3.40,0.50": fix count, remote address, then x, y and z with two
    // decimals.
    const double* values = motionCompensated ? compensated : own;
    QStringList fields { QString::number(counter), QString::number(remoteAddress) };
    for (int i = 0; i < 3; ++i)
        fields << QString::number(values[i], 'f', Decimals);
    return fields.join(',').toLatin1();
}

void UsblTracker::takeFixSlot()
{
    const SimNode* remote = water.nodeWithAddress(node.remoteAddress());
    // Without a peer, the previous fix and counter stay as they are.
    if (!remote || remote == &node)
        return;
    const NodeMotion::Position here = water.position(&node);
    const NodeMotion::Position there = water.position(remote);
    compensated[0] = there.east - here.east + noise();
    compensated[1] = there.north - here.north + noise();
    compensated[2] = there.up - here.up + noise();
    // The modem's own frame turns with its heading: x to starboard, y ahead.
    const double heading = NodeMotion::heading(node.index(), water.seconds());
    // The heading goes to std::cos and std::sin, so it is in radians. At heading 0 the own frame
    // equals east and north; at pi/2, x becomes minus north and y becomes east.
    own[0] = compensated[0] * std::cos(heading) - compensated[1] * std::sin(heading);
    own[1] = compensated[0] * std::sin(heading) + compensated[1] * std::cos(heading);
    own[2] = compensated[2];
    remoteAddress = remote->localAddress();
    ++counter;
}

double UsblTracker::noise()
{
    // Uniform in [-0.3, 0.3) metres, drawn separately for each axis.
    return (random.generateDouble() * 2 - 1) * NoiseMetres;
}
