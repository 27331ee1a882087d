#ifndef GEOREFERENCEDFIX_H
#define GEOREFERENCEDFIX_H

// A USBL fix placed on the earth, with where the vessel was and how it
// headed when the fix was made. Degrees WGS-84, north and east positive.
struct GeoreferencedFix
{
    // The modem's fix counter, naming the relative fix this one places.
    int fix = 0;
    double latitude = 0;
    double longitude = 0;
    // Metres below the sea surface.
    double depth = 0;
    double vesselLatitude = 0;
    double vesselLongitude = 0;
    // Degrees true; NaN when no current heading was known (a fix the modem
    // turned to north itself needs none).
    double vesselHeading = 0;
};

#endif
