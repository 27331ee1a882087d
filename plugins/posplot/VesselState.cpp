/*
 * Judges whether each part of a VesselState is known and fresh, against a clock and limit the
 * caller passes, and puts the state into words. A part counts as never received while its arrival
 * time is negative. Stale parts are reported with their age in whole seconds.
 */
#include "VesselState.h"

#include <QCoreApplication>
#include <QStringList>

namespace {
bool fresh(qint64 at, qint64 nowMs, qint64 staleMs)
{
    // Age equal to the limit still counts: arrival 1000, now 4000, limit 3000 is fresh; at now
    // 4001 it is stale.
    return at >= 0 && nowMs - at <= staleMs;
}

QString tr(const char* text)
{
    return QCoreApplication::translate("VesselState", text);
}

// What a part that stopped coming says: its name and its age.
QString stale(const char* part, qint64 at, qint64 nowMs)
{
    // Age is truncated to whole seconds: 7900 ms shows as 7 s.
    return tr("%1 stale (%2 s old)").arg(tr(part)).arg((nowMs - at) / 1000);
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

QString VesselState::describe(qint64 nowMs, qint64 staleMs) const
{
    QStringList parts;
    if (hasPosition(nowMs, staleMs)) {
        // Signs become hemisphere letters: latitude -33.5 gives "33.500000° S".
        parts << tr("%1° %2, %3° %4")
                     .arg(qAbs(latitude), 0, 'f', 6)
                     .arg(latitude < 0 ? tr("S") : tr("N"))
                     .arg(qAbs(longitude), 0, 'f', 6)
                     .arg(longitude < 0 ? tr("W") : tr("E"));
    } else {
        // "no position" when it never arrived, otherwise stale with its age.
        parts << (positionAt < 0 ? tr("no position") : stale("position", positionAt, nowMs));
    }
    if (hasHeading(nowMs, staleMs))
        parts << tr("heading %1°").arg(heading, 0, 'f', 1);
    else
        parts << (headingAt < 0 ? tr("no heading") : stale("heading", headingAt, nowMs));
    // Pitch and roll are often not measured at all: only said once they were.
    if (hasAttitude(nowMs, staleMs))
        parts << tr("pitch %1°, roll %2°").arg(pitch, 0, 'f', 1).arg(roll, 0, 'f', 1);
    else if (attitudeAt >= 0)
        parts << stale("attitude", attitudeAt, nowMs);
    return parts.join(QStringLiteral(", "));
}
