/*
 * Builds a dialog of three groups, for the vessel sensor source, the mounting geometry and the
 * NMEA output, and moves a GeoreferenceSetup into and out of their fields. setSetup keeps a copy
 * of the setup shown, and setup() starts from that copy, so fields with no widget here and entries
 * left unacceptable come back unchanged. Source settings go through the SensorSourceEditor, whose
 * problem text keeps OK from closing the dialog.
 */
#include "GeoreferenceSettingsDialog.h"

#include "SensorSourceEditor.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Bounds every lever arm and the antenna height to ±500 m.
constexpr double MaxLever = 500;

QDoubleSpinBox* spinBox(const char* name, double minimum, double maximum, const QString& suffix, int decimals = 2)
{
    auto* box = new QDoubleSpinBox;
    box->setObjectName(name);
    box->setRange(minimum, maximum);
    box->setDecimals(decimals);
    box->setSuffix(suffix);
    return box;
}

// A port of 0 shows as Off.
QSpinBox* portBox(const char* name)
{
    auto* box = new QSpinBox;
    box->setObjectName(name);
    box->setRange(0, 65535);
    box->setSpecialValueText(QObject::tr("Off"));
    return box;
}

QLineEdit* talkerEdit(const char* name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    // Exactly two letters or digits; a single typed character counts as intermediate, not
    // acceptable, which setup() checks.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[A-Za-z0-9]{2}"), edit));
    edit->setMaxLength(2);
    return edit;
}
} // namespace

GeoreferenceSettingsDialog::GeoreferenceSettingsDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("georeferenceSettingsDialog");
    setWindowTitle(tr("Georeferencing settings"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sourcePage());
    layout->addWidget(geometryPage());
    layout->addWidget(outputPage());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The fields show a default setup until the caller sets its own.
    setSetup(GeoreferenceSetup());
}

QWidget* GeoreferenceSettingsDialog::sourcePage()
{
    // The pages store their widgets in members, so the constructor has to build them before
    // setSetup writes to those members.
    sourceEditor = new SensorSourceEditor;
    auto* box = new QGroupBox(tr("Vessel sensors"));
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(sourceEditor);
    return box;
}

QWidget* GeoreferenceSettingsDialog::geometryPage()
{
    const QString m = tr(" m");
    const QString deg = QStringLiteral("\u00b0");
    leverForward = spinBox("leverForwardSpinBox", -MaxLever, MaxLever, m);
    leverStarboard = spinBox("leverStarboardSpinBox", -MaxLever, MaxLever, m);
    leverDown = spinBox("leverDownSpinBox", -MaxLever, MaxLever, m);
    antennaHeight = spinBox("antennaHeightSpinBox", -MaxLever, MaxLever, m);
    mountYaw = spinBox("mountYawSpinBox", -180, 180, deg);
    mountPitch = spinBox("mountPitchSpinBox", -90, 90, deg);
    mountRoll = spinBox("mountRollSpinBox", -180, 180, deg);
    useAttitude = new QCheckBox(tr("Vessel pitch and roll from the sensors (else taken as level)"));
    useAttitude->setObjectName("useAttitudeCheckBox");
    // One decimal, from 0.1 to 600 s; staleMs is shown and read back in seconds.
    staleSeconds = spinBox("staleSpinBox", 0.1, 600, tr(" s"), 1);

    auto* box = new QGroupBox(tr("Vessel"));
    auto* form = new QFormLayout(box);
    form->addRow(tr("Transducer from GPS antenna, forward:"), leverForward);
    form->addRow(tr("starboard:"), leverStarboard);
    form->addRow(tr("down:"), leverDown);
    form->addRow(tr("GPS antenna above the waterline:"), antennaHeight);
    form->addRow(tr("Transducer turned, yaw (clockwise):"), mountYaw);
    form->addRow(tr("pitch (forward up):"), mountPitch);
    form->addRow(tr("roll (starboard down):"), mountRoll);
    form->addRow(useAttitude);
    form->addRow(tr("No fix with sensor data older than:"), staleSeconds);
    return box;
}

QWidget* GeoreferenceSettingsDialog::outputPage()
{
    talker = talkerEdit("talkerLineEdit");
    udpPort = portBox("udpPortSpinBox");
    udpHost = new QLineEdit;
    udpHost->setObjectName("udpHostLineEdit");
    tcpPort = portBox("tcpPortSpinBox");
    allInterfaces = new QCheckBox(tr("TCP server open to every network interface"));
    allInterfaces->setObjectName("allInterfacesCheckBox");
    sendVessel = new QCheckBox(tr("Send the vessel's position too, talker:"));
    sendVessel->setObjectName("sendVesselCheckBox");
    vesselTalker = talkerEdit("vesselTalkerLineEdit");

    auto* box = new QGroupBox(tr("NMEA output of the target"));
    auto* form = new QFormLayout(box);
    form->addRow(tr("Talker:"), talker);
    form->addRow(tr("UDP to port:"), udpPort);
    form->addRow(tr("UDP to host:"), udpHost);
    form->addRow(tr("TCP server port:"), tcpPort);
    form->addRow(allInterfaces);
    form->addRow(sendVessel, vesselTalker);
    return box;
}

void GeoreferenceSettingsDialog::setSetup(const GeoreferenceSetup& setup)
{
    shown = setup;
    const GeoreferenceSettings& t = setup.transform;
    const NmeaOutputSettings& o = setup.output;
    leverForward->setValue(t.leverForward);
    leverStarboard->setValue(t.leverStarboard);
    leverDown->setValue(t.leverDown);
    antennaHeight->setValue(t.antennaHeight);
    mountYaw->setValue(t.mountYaw);
    mountPitch->setValue(t.mountPitch);
    mountRoll->setValue(t.mountRoll);
    useAttitude->setChecked(t.useAttitude);
    // E.g. a staleMs of 2500 shows as 2.5 s.
    staleSeconds->setValue(t.staleMs / 1000.0);
    talker->setText(QString::fromLatin1(o.talker));
    udpPort->setValue(o.udpPort);
    udpHost->setText(o.udpHost.toString());
    tcpPort->setValue(o.tcpPort);
    allInterfaces->setChecked(o.allInterfaces);
    sendVessel->setChecked(o.sendVessel);
    vesselTalker->setText(QString::fromLatin1(o.vesselTalker));
}

GeoreferenceSetup GeoreferenceSettingsDialog::setup() const
{
    GeoreferenceSetup setup = shown;
    GeoreferenceSettings& t = setup.transform;
    NmeaOutputSettings& o = setup.output;
    t.leverForward = leverForward->value();
    t.leverStarboard = leverStarboard->value();
    t.leverDown = leverDown->value();
    t.antennaHeight = antennaHeight->value();
    t.mountYaw = mountYaw->value();
    t.mountPitch = mountPitch->value();
    t.mountRoll = mountRoll->value();
    t.useAttitude = useAttitude->isChecked();
    // Seconds back to milliseconds, rounded: 2.5 s gives 2500.
    t.staleMs = qRound(staleSeconds->value() * 1000);
    // A half-typed talker or address keeps the one before.
    if (talker->hasAcceptableInput())
        o.talker = talker->text().toUpper().toLatin1();
    if (vesselTalker->hasAcceptableInput())
        o.vesselTalker = vesselTalker->text().toUpper().toLatin1();
    // The spin boxes stop at 65535, so the cast to quint16 loses nothing.
    o.udpPort = quint16(udpPort->value());
    // The text is trimmed so stray spaces still parse; an empty or unparsable host gives a null
    // address, and the host shown before is kept.
    const QHostAddress host(udpHost->text().trimmed());
    if (!host.isNull())
        o.udpHost = host;
    o.tcpPort = quint16(tcpPort->value());
    o.allInterfaces = allInterfaces->isChecked();
    o.sendVessel = sendVessel->isChecked();
    return setup;
}

void GeoreferenceSettingsDialog::setSource(const SensorSource& source)
{
    sourceEditor->setSource(source);
}

SensorSource GeoreferenceSettingsDialog::source() const
{
    return sourceEditor->source();
}

void GeoreferenceSettingsDialog::accept()
{
    // While the source editor reports a problem, OK leaves the dialog open; Cancel still closes
    // it.
    if (sourceEditor->problem().isEmpty())
        QDialog::accept();
}
