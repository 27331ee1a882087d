#ifndef GEOREFERENCEPANEL_H
#define GEOREFERENCEPANEL_H

#include "GeoreferenceSetup.h"
#include "Georeferencer.h"
#include "SensorSource.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class GeoTrackPlot;
class NmeaOutput;
class QCheckBox;
class QLabel;
class QPushButton;
class TrackRecorder;
class VesselSensors;

// The USBL window's georeferencing: off until the user ticks it; then every
// fix is placed on the earth by the vessel's sensors, shown as latitude and
// longitude, drawn north up on request, sent as NMEA and kept for export.
class GeoreferencePanel : public QWidget
{
    Q_OBJECT

public:
    explicit GeoreferencePanel(QWidget* parent = nullptr);
    ~GeoreferencePanel() override;

    // The north-up view, for the window to place beside its own plot.
    GeoTrackPlot* trackPlot() const;
    const TrackRecorder& track() const;
    VesselSensors* sensors() const;
    bool isOn() const;

    // A fix as the modem gave it; compensated when it came levelled and
    // turned to north by the modem. Returns the fix placed on the earth,
    // not valid while georeferencing is off or could not place it.
    GeoFix addFix(double x, double y, double z, bool compensated);

    // Writes the session's tracks; the format follows the file name's suffix.
    bool exportTrack(const QString& path);

signals:
    void northUpToggled(bool on);
    void error(const QString& text);

public slots:
    void setOn(bool on);
    void openSettings();
    void exportTrackClicked();
    void clearView();

private slots:
    void vesselUpdatedSlot();
    void sensorProblemSlot(const QString& text);

private:
    void applyOutput();
    void showStatus(const QString& text);

    GeoreferenceSetup setup;
    VesselSensors* vessel;
    NmeaOutput* output;
    std::unique_ptr<TrackRecorder> recorder;
    // Lives in the window's layout once placed there.
    QPointer<GeoTrackPlot> plot;
    QCheckBox* onCheckBox;
    QCheckBox* northUpCheckBox;
    QPushButton* settingsButton;
    QPushButton* exportButton;
    QLabel* targetLabel;
    QLabel* vesselLabel;
    QLabel* statusLabel;
};

#endif
