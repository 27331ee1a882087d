#ifndef VESSELSENSORS_H
#define VESSELSENSORS_H

#include "NmeaDecoder.h"
#include "SensorSource.h"
#include "VesselState.h"

#include <QElapsedTimer>
#include <QObject>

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
    ~VesselSensors() override;

    // Reads from this source from now on; the state starts afresh.
    void start(const SensorSource& source);
    void stop();
    SensorSource source() const { return current; }

    VesselState state() const { return vessel; }
    // The clock of the state's arrival times, for VesselState::hasPosition() and its kin.
    qint64 nowMs() const { return clock.elapsed(); }
    // Sentences broken, cut short, with a wrong checksum or out of range.
    int droppedSentences() const { return dropped; }
    QString lastDropReason() const { return dropReason; }

signals:
    void updated();                      // state() changed
    void problem(const QString& text);   // source lost / reconnecting / refused, in words
    void status(const QString& text);    // source reached

private slots:
    void lineAvailableSlot(const QByteArray& line);
    void positionAvailableSlot(double latitude, double longitude, const QDateTime& time);
    void headingAvailableSlot(double heading);
    void attitudeAvailableSlot(double pitch, double roll);

private:
    SensorSource current;
    QElapsedTimer clock;
    VesselState vessel;
    NmeaDecoder decoder;
    int dropped = 0;
    QString dropReason;
    NmeaLink* nmea;
    GpsdLink* gpsd;
};

#endif
