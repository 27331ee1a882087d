#ifndef GEOREFERENCESETUP_H
#define GEOREFERENCESETUP_H

#include "Georeferencer.h"
#include "NmeaOutput.h"

class QSettings;

// What the user set for georeferencing, kept in the settings store under
// "georeference/": the vessel's geometry and the NMEA output. Whether it is
// on is not kept: each window starts with it off.
struct GeoreferenceSetup
{
    GeoreferenceSettings transform;
    NmeaOutputSettings output;

    // What is missing or broken keeps its default.
    static GeoreferenceSetup load(QSettings& settings);
    void save(QSettings& settings) const;
};

#endif
