#include "VesselSensors.h"

#include "NmeaLink.h"
#include "PosplotLog.h"

VesselSensors::VesselSensors(QObject* parent)
    : QObject(parent)
    , nmea(new NmeaLink(this))
{
    clock.start();
    connect(nmea, &NmeaLink::lineAvailable, this, &VesselSensors::lineAvailableSlot);
    connect(nmea, &NmeaLink::problem, this, &VesselSensors::problem);
    connect(nmea, &NmeaLink::status, this, &VesselSensors::status);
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
    nmea->start(source);
}

void VesselSensors::stop()
{
    nmea->stop();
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
