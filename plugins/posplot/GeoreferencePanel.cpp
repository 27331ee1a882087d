/*
 * Runs georeferencing for the USBL window. setOn loads the stored setup and starts the vessel
 * sensors and the NMEA output. addFix places each modem fix on the earth with a Georeferencer and
 * passes the result to the recorder, the north-up plot, the output and the labels. Settings are
 * read from QSettings at switch-on and in openSettings, which also applies an accepted setup to a
 * panel that is on. Sensor reports arrive through VesselSensors' signals and end up in the vessel
 * and status labels.
 */
#include "GeoreferencePanel.h"

#include "GeoTrackPlot.h"
#include "GeoreferenceSettingsDialog.h"
#include "NmeaOutput.h"
#include "PosplotLog.h"
#include "TrackExport.h"
#include "TrackRecorder.h"
#include "VesselSensors.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include <cmath>

namespace {
// Degrees and minutes to five decimals (two centimetres), as charts give them.
QString angle(double degrees, QChar positive, QChar negative)
{
    // Rounded once, in hundred-thousandths of a minute, so the minutes never show as 60. E.g.
    // 59.9999999° gives 59° 59.99999′, and 12.5° gives 12° 30.00000′.
    const qint64 units = std::llround(std::fabs(degrees) * 60 * 100000);
    const qint64 whole = units / (60 * 100000);
    const double minutes = double(units % (60 * 100000)) / 100000;
    return QStringLiteral("%1\u00b0\u00a0%2\u2032\u00a0%3")
        .arg(whole)
        .arg(QLocale().toString(minutes, 'f', 5))
        .arg(degrees < 0 ? negative : positive);
}

QString place(double latitude, double longitude)
{
    return angle(latitude, 'N', 'S') + "  " + angle(longitude, 'E', 'W');
}

QLabel* wrappingLabel(const char* name)
{
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setWordWrap(true);
    // Selectable, so a position can be copied out of the panel.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}
} // namespace

GeoreferencePanel::GeoreferencePanel(QWidget* parent)
    : QWidget(parent)
    , vessel(new VesselSensors(this))
    , output(new NmeaOutput(this))
    , recorder(new TrackRecorder)
    , plot(new GeoTrackPlot)
    , onCheckBox(new QCheckBox(tr("Georeference")))
    , northUpCheckBox(new QCheckBox(tr("North up")))
    , settingsButton(new QPushButton(tr("Settings...")))
    , exportButton(new QPushButton(tr("Export track...")))
    , targetLabel(wrappingLabel("geoTargetLabel"))
    , vesselLabel(wrappingLabel("geoVesselLabel"))
    , statusLabel(wrappingLabel("geoStatusLabel"))
{
    setObjectName("georeferencePanel");
    onCheckBox->setObjectName("georeferenceCheckBox");
    onCheckBox->setToolTip(tr("Place each fix on the earth by the vessel's position, heading and attitude"));
    northUpCheckBox->setObjectName("northUpCheckBox");
    northUpCheckBox->setToolTip(tr("The vessel's and the target's tracks, metres east and north"));
    // Enabled only while georeferencing is on; the toggled connection below keeps it in step.
    northUpCheckBox->setEnabled(false);
    settingsButton->setObjectName("georeferenceSettingsButton");
    exportButton->setObjectName("exportTrackButton");
    // Stays hidden until shown from outside; addFix repaints it only while it is visible.
    plot->hide();

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : { static_cast<QWidget*>(onCheckBox), static_cast<QWidget*>(northUpCheckBox) })
        buttons->addWidget(w);
    buttons->addStretch();
    buttons->addWidget(settingsButton);
    buttons->addWidget(exportButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons);
    layout->addWidget(targetLabel);
    layout->addWidget(vesselLabel);
    layout->addWidget(statusLabel);

    connect(onCheckBox, &QCheckBox::toggled, this, &GeoreferencePanel::setOn);
    connect(onCheckBox, &QCheckBox::toggled, northUpCheckBox, &QWidget::setEnabled);
    connect(northUpCheckBox, &QCheckBox::toggled, this, &GeoreferencePanel::northUpToggled);
    connect(settingsButton, &QPushButton::clicked, this, &GeoreferencePanel::openSettings);
    connect(exportButton, &QPushButton::clicked, this, &GeoreferencePanel::exportTrackClicked);
    connect(vessel, &VesselSensors::updated, this, &GeoreferencePanel::vesselUpdatedSlot);
    connect(vessel, &VesselSensors::problem, this, &GeoreferencePanel::sensorProblemSlot);
    connect(vessel, &VesselSensors::status, this, &GeoreferencePanel::showStatus);
    // Starts off: the labels are hidden, the sensors stopped and the output closed.
    setOn(false);
}

GeoreferencePanel::~GeoreferencePanel()
{
    // Never placed in a window: it is this panel's to delete.
    if (plot && !plot->parent())
        delete plot;
}

GeoTrackPlot* GeoreferencePanel::trackPlot() const
{
    return plot;
}

const TrackRecorder& GeoreferencePanel::track() const
{
    return *recorder;
}

VesselSensors* GeoreferencePanel::sensors() const
{
    return vessel;
}

bool GeoreferencePanel::isOn() const
{
    return onCheckBox->isChecked();
}

void GeoreferencePanel::setOn(bool on)
{
    // Called with a state the checkbox does not show, this only changes the checkbox; its toggled
    // signal then runs this again with matching state, so the work is done once and the box always
    // agrees.
    if (onCheckBox->isChecked() != on) {
        onCheckBox->setChecked(on); // comes back here
        return;
    }
    for (QLabel* label : { targetLabel, vesselLabel, statusLabel })
        label->setVisible(on);
    if (!on) {
        // Unticking north up emits northUpToggled(false) before the sensors stop.
        northUpCheckBox->setChecked(false);
        vessel->stop();
        output->configure(NmeaOutputSettings()); // no ports: closed
        return;
    }
    // The setup is read again at each switch-on, so settings saved while off take effect here.
    QSettings settings;
    setup = GeoreferenceSetup::load(settings);
    targetLabel->setText(tr("Target: no fix yet"));
    vesselLabel->setText(tr("Vessel: no position yet"));
    showStatus(QString());
    vessel->setStaleMs(setup.transform.staleMs);
    vessel->start(SensorSource::load(settings));
    applyOutput();
}

void GeoreferencePanel::applyOutput()
{
    // A failed configure is shown in the status line and also emitted as error.
    if (!output->configure(setup.output)) {
        showStatus(output->errorString());
        emit error(output->errorString());
    }
}

void GeoreferencePanel::openSettings()
{
    GeoreferenceSettingsDialog dialog(this);
    QSettings settings;
    dialog.setSetup(GeoreferenceSetup::load(settings));
    dialog.setSource(SensorSource::load(settings));
    // Cancelled: nothing is saved or applied.
    if (dialog.exec() != QDialog::Accepted)
        return;
    setup = dialog.setup();
    setup.save(settings);
    const SensorSource source = dialog.source();
    source.save(settings);
    // Saved either way; a panel that is off takes it up at the next setOn.
    if (!isOn())
        return;
    vessel->setStaleMs(setup.transform.staleMs);
    // Describes the vessel again at once, since a new stale limit may change which parts count as
    // stale.
    vesselUpdatedSlot();
    applyOutput();
    // The sensors restart only when their source changed.
    if (source != vessel->source())
        vessel->start(source);
}

GeoFix GeoreferencePanel::addFix(double x, double y, double z, bool compensated)
{
    // Off: an invalid fix is returned, and nothing is recorded or sent.
    if (!isOn())
        return GeoFix();
    const GeoFix fix
        = Georeferencer(setup.transform).georeference({ x, y, z, compensated }, vessel->state(), vessel->nowMs());
    // A fix that cannot be placed is reported but not recorded, drawn or sent; the target label
    // keeps the last good fix.
    if (!fix.valid) {
        qCDebug(lcPosplot) << "No georeferenced fix:" << fix.problem;
        showStatus(tr("Fix not georeferenced: %1").arg(fix.problem));
        return fix;
    }
    // One timestamp for both the recording and the NMEA output, so they agree.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    recorder->record(fix, now);
    plot->addFix(fix);
    // A hidden plot still collects the fix and shows it at its next redraw.
    if (plot->isVisible())
        plot->redrawSoon();
    output->send(fix, now);
    targetLabel->setText(tr("Target: %1, %2\u00a0m deep")
                             .arg(place(fix.latitude, fix.longitude), QLocale().toString(fix.depth, 'f', 1)));
    // A good fix clears any earlier problem from the status line.
    showStatus(QString());
    return fix;
}

// Stale parts said as such, so that a fix not georeferenced is no surprise.
void GeoreferencePanel::vesselUpdatedSlot()
{
    vesselLabel->setText(tr("Vessel: %1").arg(vessel->describe()));
}

void GeoreferencePanel::sensorProblemSlot(const QString& text)
{
    showStatus(tr("Vessel sensors: %1").arg(text));
}

void GeoreferencePanel::showStatus(const QString& text)
{
    statusLabel->setText(text);
    // An empty text hides the line, and so does the panel being off.
    statusLabel->setVisible(isOn() && !text.isEmpty());
}

void GeoreferencePanel::exportTrackClicked()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Export track"), QString(),
                                                      tr("GPX (*.gpx);;GeoJSON (*.geojson);;CSV (*.csv)"));
    // A cancelled dialog gives an empty path, and nothing is written.
    if (!path.isEmpty())
        exportTrack(path);
}

bool GeoreferencePanel::exportTrack(const QString& path)
{
    QString problem;
    // The format comes from the file's suffix, not from the filter picked in the dialog.
    if (TrackExport::write(recorder->points(), TrackExport::formatOf(path), path, problem))
        return true;
    emit error(problem);
    return false;
}

void GeoreferencePanel::clearView()
{
    // Clears only the plot's fixes and origin; the recorded track kept for export stays.
    plot->clear();
}
