#ifndef VESSELSENSORS_H
#define VESSELSENSORS_H

#include "NmeaDecoder.h"
#include "SensorSource.h"
#include "VesselState.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class GpsdLink;
class NmeaLink;

// The ship's own sensors, read from one source at a time: where the vessel
// is, where it heads, how it lies. All on the GUI thread, never blocking it.
class VesselSensors : public QObject
{
    Q_OBJECT

public:
    // Sensor data older than this counts as stale unless the user says otherwise.
    static constexpr qint64 DefaultStaleMs = 3000;

    explicit VesselSensors(QObject* parent = nullptr);

    // Reads from this source from now on; the state starts afresh.
    void start(const SensorSource& source);
    void stop();
    SensorSource source() const { return current; }

    VesselState state() const { return vessel; }
    // Parts older than this are stale; updated() is also said when a part turns stale.
    void setStaleMs(qint64 ms) { staleLimitMs = ms; }
    qint64 staleMs() const { return staleLimitMs; }
    // The state in words, stale parts marked.
    QString describe() const { return vessel.describe(nowMs(), staleLimitMs); }
    // The clock of the state's arrival times, for VesselState::hasPosition() and its kin.
    qint64 nowMs() const { return clock.elapsed(); }
    // Sentences broken, cut short, with a wrong checksum or out of range.
    int droppedSentences() const { return dropped; }
    QString lastDropReason() const { return dropReason; }

signals:
    void updated();                      // state() changed, or a part of it turned stale
    void problem(const QString& text);   // source lost / reconnecting / refused, in words
    void status(const QString& text);    // source reached

private slots:
    void lineAvailableSlot(const QByteArray& line);
    void positionAvailableSlot(double latitude, double longitude, const QDateTime& time);
    void headingAvailableSlot(double heading);
    void attitudeAvailableSlot(double pitch, double roll);
    void staleCheckSlot();

private:
    // Which parts are fresh, one bit each, to see one turn stale.
    int freshParts() const;

    SensorSource current;
    QElapsedTimer clock;
    VesselState vessel;
    qint64 staleLimitMs = DefaultStaleMs;
    QTimer staleTimer;
    int lastFresh = 0;
    NmeaDecoder decoder;
    int dropped = 0;
    QString dropReason;
    NmeaLink* nmea;
    GpsdLink* gpsd;
};

#endif
