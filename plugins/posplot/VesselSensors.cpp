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
    clock.start();
    connect(nmea, &NmeaLink::lineAvailable, this, &VesselSensors::lineAvailableSlot);
    connect(nmea, &NmeaLink::problem, this, &VesselSensors::problem);
    connect(nmea, &NmeaLink::status, this, &VesselSensors::status);
    connect(gpsd, &GpsdLink::positionAvailable, this, &VesselSensors::positionAvailableSlot);
    connect(gpsd, &GpsdLink::headingAvailable, this, &VesselSensors::headingAvailableSlot);
    connect(gpsd, &GpsdLink::attitudeAvailable, this, &VesselSensors::attitudeAvailableSlot);
    connect(gpsd, &GpsdLink::problem, this, &VesselSensors::problem);
    connect(gpsd, &GpsdLink::status, this, &VesselSensors::status);
}

VesselSensors::~VesselSensors() = default;

void VesselSensors::start(const SensorSource& source)
{
    stop();
    current = source;
    vessel = VesselState();
    decoder = NmeaDecoder();
    dropped = 0;
    dropReason.clear();
    if (source.kind == SensorSource::Gpsd)
        gpsd->start(source);
    else
        nmea->start(source);
}

void VesselSensors::stop()
{
    nmea->stop();
    gpsd->stop();
}

void VesselSensors::lineAvailableSlot(const QByteArray& line)
{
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
