#include "VesselState.h"

namespace {
bool fresh(qint64 at, qint64 nowMs, qint64 staleMs)
{
    return at >= 0 && nowMs - at <= staleMs;
}
} // namespace

bool VesselState::hasPosition(qint64 nowMs, qint64 staleMs) const
{
    return !qIsNaN(latitude) && !qIsNaN(longitude) && fresh(positionAt, nowMs, staleMs);
}

bool VesselState::hasHeading(qint64 nowMs, qint64 staleMs) const
{
    return !qIsNaN(heading) && fresh(headingAt, nowMs, staleMs);
}

bool VesselState::hasAttitude(qint64 nowMs, qint64 staleMs) const
{
    return !qIsNaN(pitch) && !qIsNaN(roll) && fresh(attitudeAt, nowMs, staleMs);
}
