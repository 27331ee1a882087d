/*
 * Gathers the vessel's position, heading and attitude into one VesselState, from either an NMEA
 * line link or a gpsd link, as start() chooses. NMEA lines are decoded by NmeaDecoder; gpsd values
 * go straight into the state. Each arrival is stamped from the shared monotonic clock and emits
 * updated(). A 250 ms timer compares the fresh parts with those at the last check, so updated()
 * also fires when a part goes stale without new data. The links' problem and status signals are
 * passed on unchanged.
 */
#include "VesselSensors.h"

#include "GpsdLink.h"
#include "NmeaLink.h"
#include "PosplotLog.h"

#include <cmath>

VesselSensors::VesselSensors(QObject* parent)
    : QObject(parent)
    , nmea(new NmeaLink(this))
    , gpsd(new GpsdLink(this))
{
    // Started before any arrival, so every stamp and every nowMs() counts from here.
    clock.start();
    // Often enough that a readout is not seen fresh long after it went stale.
    staleTimer.setInterval(250);
    connect(&staleTimer, &QTimer::timeout, this, &VesselSensors::staleCheckSlot);
    connect(nmea, &NmeaLink::lineAvailable, this, &VesselSensors::lineAvailableSlot);
    connect(gpsd, &GpsdLink::positionAvailable, this, &VesselSensors::positionAvailableSlot);
    connect(gpsd, &GpsdLink::headingAvailable, this, &VesselSensors::headingAvailableSlot);
    connect(gpsd, &GpsdLink::attitudeAvailable, this, &VesselSensors::attitudeAvailableSlot);
    for (SensorLink* link : { static_cast<SensorLink*>(nmea), static_cast<SensorLink*>(gpsd) }) {
        connect(link, &SensorLink::problem, this, &VesselSensors::problem);
        connect(link, &SensorLink::status, this, &VesselSensors::status);
    }
}

void VesselSensors::start(const SensorSource& source)
{
    // Both links stop first, so the previous source cannot keep writing into the new state. The
    // reset keeps old values from showing as fresh. lastFresh 0 means no part counts as turned
    // stale at the first tick.
    stop();
    current = source;
    vessel = VesselState();
    decoder = NmeaDecoder();
    dropped = 0;
    dropReason.clear();
    lastFresh = 0;
    staleTimer.start();
    if (source.kind == SensorSource::Gpsd)
        gpsd->start(source);
    else
        nmea->start(source);
}

void VesselSensors::stop()
{
    nmea->stop();
    gpsd->stop();
    staleTimer.stop();
}

int VesselSensors::freshParts() const
{
    const qint64 now = nowMs();
    // Bit 1 is position, 2 heading, 4 attitude: fresh position and attitude give 5.
    return (vessel.hasPosition(now, staleLimitMs) ? 1 : 0) | (vessel.hasHeading(now, staleLimitMs) ? 2 : 0)
        | (vessel.hasAttitude(now, staleLimitMs) ? 4 : 0);
}

void VesselSensors::staleCheckSlot()
{
    const int fresh = freshParts();
    // Parts turning fresh were said when they came.
    const bool turnedStale = (lastFresh & ~fresh) != 0;
    lastFresh = fresh;
    if (turnedStale)
        emit updated();
}

void VesselSensors::lineAvailableSlot(const QByteArray& line)
{
    // Ignored sentences emit nothing; dropped ones are counted and their reason kept for
    // lastDropReason().
    switch (decoder.decode(line, vessel, nowMs())) {
    case NmeaDecoder::Used:
        emit updated();
        break;
    case NmeaDecoder::Ignored:
        break;
    case NmeaDecoder::Dropped:
        ++dropped;
        dropReason = decoder.reason();
        qCDebug(lcPosplot) << "Vessel sensors dropped a sentence:" << dropReason;
        break;
    }
}

void VesselSensors::positionAvailableSlot(double latitude, double longitude, const QDateTime& time)
{
    vessel.latitude = latitude;
    vessel.longitude = longitude;
    vessel.positionTime = time;
    vessel.positionAt = nowMs();
    emit updated();
}

void VesselSensors::headingAvailableSlot(double heading)
{
    // The daemon passes on what the sensor said, 360 and beyond included.
    vessel.heading = std::fmod(std::fmod(heading, 360.0) + 360.0, 360.0);
    vessel.headingAt = nowMs();
    emit updated();
}

void VesselSensors::attitudeAvailableSlot(double pitch, double roll)
{
    vessel.pitch = pitch;
    vessel.roll = roll;
    vessel.attitudeAt = nowMs();
    emit updated();
}
