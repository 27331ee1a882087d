#ifndef TRACKINGFIGURES_H
#define TRACKINGFIGURES_H

#include "ModemProtocol.h"

// The names under which the figures are recorded, charted and exported: the
// modem's own keys where it has them.
namespace TrackingFigures {
constexpr const char* Rms = ModemProtocol::RmsKey;
constexpr const char* Level = ModemProtocol::IntegrityLevelKey;
constexpr const char* L2rBitrate = ModemProtocol::L2rBitrateKey;
constexpr const char* R2lBitrate = ModemProtocol::R2lBitrateKey;
constexpr const char* PropagationTime = "T"; // microseconds, one way
constexpr const char* SoundSpeed = "CA"; // metres per second
constexpr const char* Distance = "DISTANCE"; // metres
} // namespace TrackingFigures

#endif
