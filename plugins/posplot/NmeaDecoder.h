#ifndef NMEADECODER_H
#define NMEADECODER_H

#include "VesselState.h"

#include <QDate>
#include <QString>

class NmeaSentence;

// Turns the sentences a ship's sensors send into what they say about the
// vessel: GGA and RMC give the position, HDT the true heading, and XDR with
// angular transducers named "PTCH" (or "PITCH") and "ROLL" the attitude, in
// degrees, bow up and starboard down positive. XDR is the standard's own
// sentence for measurements and the one attitude sensors commonly send.
class NmeaDecoder
{
public:
    enum Outcome {
        Used,      // the state took what the sentence said
        Ignored,   // a good sentence of a kind not read here (GSV, VTG, ...)
        Dropped    // broken or nonsense: reason() says why
    };

    // Reads one line into state; nowMs is the arrival time kept with the part.
    Outcome decode(const QByteArray& line, VesselState& state, qint64 nowMs);
    QString reason() const { return reasonText; }

private:
    Outcome drop(const QString& reason);
    Outcome decodeGga(const NmeaSentence& sentence, VesselState& state, qint64 nowMs);
    Outcome decodeRmc(const NmeaSentence& sentence, VesselState& state, qint64 nowMs);
    Outcome decodeHdt(const NmeaSentence& sentence, VesselState& state, qint64 nowMs);
    Outcome decodeXdr(const NmeaSentence& sentence, VesselState& state, qint64 nowMs);
    // The time of day in the first field and the position at positionField, on date.
    Outcome fix(const NmeaSentence& sentence, int positionField, const QDate& date, VesselState& state, qint64 nowMs);
    // Latitude and longitude from the four fields at first, into lat/lon.
    bool position(const NmeaSentence& sentence, int first, double& lat, double& lon);

    QString reasonText;
    // GGA has no date: the last one RMC gave stands in for it.
    QDate lastDate;
};

#endif
