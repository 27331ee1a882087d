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

// Whether a value can be a figure of that kind at all. Anything else (not
// finite, or far outside what a modem can measure) is a corrupt answer, and
// one such value would ruin a chart's scale for the whole time span.
bool isPlausible(const char* figure, double value);
// The largest plausible value of a figure with bounds, or 0.
double highest(const char* figure);
} // namespace TrackingFigures

#endif
