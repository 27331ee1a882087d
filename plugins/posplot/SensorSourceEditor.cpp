/*
 * A form that edits a SensorSource. The kind box decides which rows show: host and port, or device
 * and baud rate. Each edit re-runs problem() and emits changed(), and source() reads the fields
 * back. The kind box's item index is the Kind value.
 */
#include "SensorSourceEditor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QSerialPortInfo>

namespace {
// The rates NMEA sensors commonly run at, slowest (the standard's) first.
const int BaudRates[] = { 4800, 9600, 19200, 38400, 57600, 115200 };

// The port a kind starts with: gpsd's own for gpsd, NmeaPort for every NMEA kind.
quint16 defaultPort(SensorSource::Kind kind)
{
    return kind == SensorSource::Gpsd ? SensorSource::GpsdPort : SensorSource::NmeaPort;
}
} // namespace

SensorSourceEditor::SensorSourceEditor(QWidget* parent)
    : QWidget(parent)
    , kindBox(new QComboBox)
    , hostLabel(new QLabel)
    , hostEdit(new QLineEdit)
    , portLabel(new QLabel(tr("Port:")))
    , portEdit(new QLineEdit)
    , deviceLabel(new QLabel(tr("Device:")))
    , deviceBox(new QComboBox)
    , baudLabel(new QLabel(tr("Baud rate:")))
    , baudBox(new QComboBox)
    , problemLabel(new QLabel)
{
    kindBox->setObjectName("sensorKindComboBox");
    hostEdit->setObjectName("sensorHostLineEdit");
    portEdit->setObjectName("sensorPortLineEdit");
    deviceBox->setObjectName("sensorDeviceComboBox");
    baudBox->setObjectName("sensorBaudComboBox");
    problemLabel->setObjectName("sensorProblemLabel");

    // In the order of SensorSource::Kind.
    kindBox->addItems({ tr("gpsd daemon"), tr("NMEA from a TCP server"), tr("NMEA on a UDP port"),
                        tr("NMEA on a serial line") });
    deviceBox->setEditable(true);
    // Lists the serial ports present when the form is built; the box stays editable for devices
    // that are not listed.
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
        deviceBox->addItem(port.systemLocation());
    baudBox->setEditable(true);
    for (int rate : BaudRates)
        baudBox->addItem(QString::number(rate));
    problemLabel->setWordWrap(true);
    problemLabel->setStyleSheet("color: #b00000");

    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(tr("Source:"), kindBox);
    form->addRow(hostLabel, hostEdit);
    form->addRow(portLabel, portEdit);
    form->addRow(deviceLabel, deviceBox);
    form->addRow(baudLabel, baudBox);
    form->addRow(problemLabel);

    // textEdited fires only when the user types, not on setText(). The combo boxes'
    // currentTextChanged fires on setCurrentText() too, but setSource() ends in showKind(), which
    // runs the check again anyway.
    connect(kindBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &SensorSourceEditor::kindChangedSlot);
    connect(hostEdit, &QLineEdit::textEdited, this, &SensorSourceEditor::editedSlot);
    connect(portEdit, &QLineEdit::textEdited, this, &SensorSourceEditor::editedSlot);
    connect(deviceBox, &QComboBox::currentTextChanged, this, &SensorSourceEditor::editedSlot);
    connect(baudBox, &QComboBox::currentTextChanged, this, &SensorSourceEditor::editedSlot);
    setSource(SensorSource());
}

SensorSource::Kind SensorSourceEditor::kind() const
{
    return SensorSource::Kind(kindBox->currentIndex());
}

void SensorSourceEditor::setSource(const SensorSource& source)
{
    // Blocked so that the kind change does not run kindChangedSlot and emit changed() while the
    // other fields still hold the old source. showKind() below does that once every field is set.
    const QSignalBlocker blockKind(kindBox);
    kindBox->setCurrentIndex(source.kind);
    hostEdit->setText(source.host);
    portEdit->setText(QString::number(source.port));
    deviceBox->setCurrentText(source.device);
    baudBox->setCurrentText(QString::number(source.baudRate));
    showKind();
}

SensorSource SensorSourceEditor::source() const
{
    SensorSource source;
    source.kind = kind();
    source.host = hostEdit->text().trimmed();
    // Unreadable text reads as 0; problem() is what tells whether the fields hold a usable source.
    source.port = quint16(portEdit->text().trimmed().toUInt());
    source.device = deviceBox->currentText().trimmed();
    source.baudRate = baudBox->currentText().trimmed().toInt();
    return source;
}

QString SensorSourceEditor::problem() const
{
    const SensorSource::Kind current = kind();
    // A serial source needs only a device and a positive baud rate; host and port are not checked
    // for it.
    if (current == SensorSource::NmeaSerial) {
        if (deviceBox->currentText().trimmed().isEmpty())
            return tr("Choose the serial device the sensors are on.");
        bool ok = false;
        const int rate = baudBox->currentText().trimmed().toInt(&ok);
        if (!ok || rate <= 0)
            return tr("The baud rate must be a whole number above 0, such as 4800.");
        return QString();
    }
    const QString host = hostEdit->text().trimmed();
    if (current == SensorSource::NmeaUdp && QHostAddress(host).isNull())
        return tr("Listen on an address of this computer, such as 127.0.0.1 (or 0.0.0.0 for every network).");
    if (host.isEmpty())
        return tr("Give the host name or address of the source.");
    bool ok = false;
    const uint port = portEdit->text().trimmed().toUInt(&ok);
    // For example, "0" and "65536" both fail, and an empty field fails because toUInt() reports it
    // unreadable.
    if (!ok || port < 1 || port > 65535)
        return tr("The port must be a whole number from 1 to 65535.");
    return QString();
}

void SensorSourceEditor::kindChangedSlot()
{
    const SensorSource::Kind current = kind();
    // A port left at the other kind's usual one moves to this kind's.
    if (portEdit->text() == QString::number(defaultPort(current == SensorSource::Gpsd ? SensorSource::NmeaTcp : SensorSource::Gpsd)))
        portEdit->setText(QString::number(defaultPort(current)));
    showKind();
}

void SensorSourceEditor::showKind()
{
    const SensorSource::Kind current = kind();
    const bool serial = current == SensorSource::NmeaSerial;
    // For UDP the host field is the local address listened on, hence its own label.
    hostLabel->setText(current == SensorSource::NmeaUdp ? tr("Listen on:") : tr("Host:"));
    for (QWidget* widget : { static_cast<QWidget*>(hostLabel), static_cast<QWidget*>(hostEdit),
                             static_cast<QWidget*>(portLabel), static_cast<QWidget*>(portEdit) })
        widget->setVisible(!serial);
    for (QWidget* widget : { static_cast<QWidget*>(deviceLabel), static_cast<QWidget*>(deviceBox),
                             static_cast<QWidget*>(baudLabel), static_cast<QWidget*>(baudBox) })
        widget->setVisible(serial);
    // The visible fields have changed, so the check and changed() run again.
    editedSlot();
}

void SensorSourceEditor::editedSlot()
{
    const QString text = problem();
    problemLabel->setText(text);
    problemLabel->setVisible(!text.isEmpty());
    emit changed();
}
