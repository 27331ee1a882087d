#ifndef GEOREFERENCESETTINGSDIALOG_H
#define GEOREFERENCESETTINGSDIALOG_H

#include "GeoreferenceSetup.h"
#include "SensorSource.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class SensorSourceEditor;

// Collects where the vessel's sensors are read from, how the transducer and
// the GPS antenna sit on the vessel, when sensor data is too old, and where
// the NMEA output goes; hands it back as a SensorSource and a
// GeoreferenceSetup.
class GeoreferenceSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit GeoreferenceSettingsDialog(QWidget* parent = nullptr);

    void setSetup(const GeoreferenceSetup& setup);
    GeoreferenceSetup setup() const;
    void setSource(const SensorSource& source);
    SensorSource source() const;

public slots:
    // Only a source that can be used closes the dialog.
    void accept() override;

private:
    QWidget* sourcePage();
    QWidget* geometryPage();
    QWidget* outputPage();

    SensorSourceEditor* sourceEditor;
    QDoubleSpinBox* leverForward;
    QDoubleSpinBox* leverStarboard;
    QDoubleSpinBox* leverDown;
    QDoubleSpinBox* antennaHeight;
    QDoubleSpinBox* mountYaw;
    QDoubleSpinBox* mountPitch;
    QDoubleSpinBox* mountRoll;
    QCheckBox* useAttitude;
    QDoubleSpinBox* staleSeconds;
    QLineEdit* talker;
    QSpinBox* udpPort;
    QLineEdit* udpHost;
    QSpinBox* tcpPort;
    QCheckBox* allInterfaces;
    QCheckBox* sendVessel;
    QLineEdit* vesselTalker;
    // What the fields were set from: kept where a field holds nothing usable.
    GeoreferenceSetup shown;
};

#endif
