#include "USBLTracking.h"
#include "ui_USBLTracking.h"

#include "AbstractConnection.h"
#include "GeoTrackPlot.h"
#include "GeoreferencePanel.h"
#include "LiveOutput.h"
#include "LogClaims.h"
#include "Modem.h"
#include "ModemProtocol.h"
#include "PosplotLog.h"

#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtMath>

#include <cmath>

namespace {
constexpr int StatusPollMs = 1000;
constexpr int IndicatorMs = 700;
const QSize IndicatorSize(22, 22);
constexpr int AxisComboWidth = 120;
const QString DefaultLogFolder("/T4R-OXA/Logs/");

QString number(double value)
{
    // Always C notation ("." decimal point), whatever the user's locale: other
    // programs read these lines.
    return QString::number(value, 'g', 6);
}

// One fix as the live output and the log carry it: "first,second,x,y,z".
QString fixLine(int first, int second, double x, double y, double z)
{
    return QString::number(first) + "," + QString::number(second) + "," + number(x) + "," + number(y) + ","
        + number(z);
}

// "usbl.log" -> "usbl.1.log", "track" -> "track.1".
QString numberedName(const QFileInfo& file, int n)
{
    QString name = file.completeBaseName() + "." + QString::number(n);
    if (!file.suffix().isEmpty())
        name += "." + file.suffix();
    return file.absoluteDir().filePath(name);
}

// A log is restarted each time logging is switched on; the track recorded so
// far moves to the first free numbered name instead of being overwritten.
bool setPreviousLogAside(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isFile() || file.size() == 0)
        return true;
    int n = 1;
    while (QFileInfo::exists(numberedName(file, n)))
        ++n;
    return QFile::rename(path, numberedName(file, n));
}

// A link's address as part of a file name: "127.0.0.1:9200" -> "127.0.0.1-9200".
QString fileNamePart(const QString& address)
{
    static const QRegularExpression unsafe("[^A-Za-z0-9._]+");
    QString part = address;
    part.replace(unsafe, "-");
    while (part.startsWith('-') || part.startsWith('.'))
        part.remove(0, 1);
    while (part.endsWith('-'))
        part.chop(1);
    return part;
}

// A coordinate the user typed: in the user's locale (so a decimal comma where
// that is the custom) or with a decimal point; an empty field is 0.
bool readCoordinate(const QString& text, double& value)
{
    const QString trimmed = text.trimmed();
    value = 0;
    if (trimmed.isEmpty())
        return true;
    for (QLocale locale : { QLocale(), QLocale::c() }) {
        // "1,5" must never be read as fifteen by a locale that groups with commas.
        locale.setNumberOptions(QLocale::RejectGroupSeparator);
        bool ok = false;
        value = locale.toDouble(trimmed, &ok);
        if (ok)
            return true;
    }
    return false;
}
} // namespace

USBLTracking::USBLTracking(QWidget* parent)
    : AbstractService(parent)
    , ui(new Ui::USBLTracking)
    , lastFixKey(0)
    , listener(nullptr)
    , dropped(0)
    , geo(new GeoreferencePanel(this))
{
    name = "USBL Tracking";
    ui->setupUi(this);
    subService = true;
    placeGeoreferencing();
    connectForm();
    // The form chose the history length before it was connected.
    setHistorySlot(ui->historyComboBox->currentText());

    proposedLog = defaultLogPath();
    setLogPath(proposedLog);

    statusTimer.setInterval(StatusPollMs);
    connect(&statusTimer, &QTimer::timeout, this, &USBLTracking::statusSlot);
    updatedTimer.setInterval(IndicatorMs);
    connect(&updatedTimer, &QTimer::timeout, this, &USBLTracking::updatedSlot);
    indicatorIcon.addPixmap(QPixmap(":/online.png").scaled(IndicatorSize), QIcon::Normal, QIcon::On);
    indicatorIcon.addPixmap(QPixmap(":/idle.png").scaled(IndicatorSize), QIcon::Normal, QIcon::Off);
    showIndicator(false);

    motionCompensationToggled(false);
}

// The north-up view takes the plot's place when chosen; the panel goes below
// the readouts.
void USBLTracking::placeGeoreferencing()
{
    QVBoxLayout* layout = ui->verticalLayout;
    GeoTrackPlot* north = geo->trackPlot();
    north->setMinimumSize(ui->usblTrackingPlot->minimumSize());
    north->setSizePolicy(ui->usblTrackingPlot->sizePolicy());
    layout->insertWidget(layout->indexOf(ui->usblTrackingPlot) + 1, north, 1);
    layout->insertWidget(layout->indexOf(ui->fixAgeLabel) + 1, geo);
    connect(geo, &GeoreferencePanel::northUpToggled, this, &USBLTracking::showNorthUp);
    connect(geo, &GeoreferencePanel::error, this, &USBLTracking::setError);
    connect(ui->clearPushButton, &QPushButton::clicked, geo, &GeoreferencePanel::clearView);
}

void USBLTracking::showNorthUp(bool on)
{
    ui->usblTrackingPlot->setVisible(!on);
    geo->trackPlot()->setVisible(on);
    if (on)
        geo->trackPlot()->redraw();
}

void USBLTracking::connectForm()
{
    USBLTrackingPlot* plot = ui->usblTrackingPlot;
    connect(plot, &USBLTrackingPlot::scaleChanged, this, &USBLTracking::scaleChanged);
    connect(ui->autoScaleCheckBox, &QCheckBox::toggled, plot, &USBLTrackingPlot::setAutoScale);
    connect(ui->equalScaleCheckBox, &QCheckBox::toggled, plot, &USBLTrackingPlot::setEqualScale);
    connect(ui->rangeRingsCheckBox, &QCheckBox::toggled, plot, &USBLTrackingPlot::setRangeRings);
    connect(ui->clearPushButton, &QPushButton::clicked, plot, &USBLTrackingPlot::clearFixes);
    connect(ui->clearPointsPushButton, &QPushButton::clicked, plot, &USBLTrackingPlot::clearPoints);
    connect(ui->checkBox, &QCheckBox::toggled, ui->historyComboBox, &QWidget::setEnabled);
    connect(ui->checkBox, &QCheckBox::toggled, this, &USBLTracking::toggleHistorySlot);
    connect(ui->historyComboBox, &QComboBox::currentTextChanged, this, &USBLTracking::setHistorySlot);
    connect(ui->logToCheckBox, &QCheckBox::toggled, ui->logToLineEdit, &QWidget::setDisabled);
    connect(ui->logToCheckBox, &QCheckBox::toggled, ui->logToBrowseButton, &QWidget::setDisabled);
    connect(ui->logToCheckBox, &QCheckBox::toggled, this, &USBLTracking::logToCheckBoxToggled);
    connect(ui->logToBrowseButton, &QPushButton::clicked, this, &USBLTracking::logToBrowseButtonClicked);
    connect(ui->pushButton, &QPushButton::clicked, this, &USBLTracking::addCustomPointButtonClicked);
    connect(ui->motionCompensationCheckBox, &QCheckBox::toggled, this, &USBLTracking::motionCompensationToggled);
    connect(ui->axisesComboBox, &QComboBox::currentTextChanged, this, &USBLTracking::setAxises);
}

USBLTracking::~USBLTracking()
{
    qCDebug(lcPosplot) << "USBLTracking destructor";
    statusTimer.stop();
    stopLog();
}

AbstractService* USBLTracking::createInstance()
{
    return new USBLTracking;
}

// A further call leaves a listener that is up with its clients; one that could
// not listen tries again.
void USBLTracking::reset()
{
    if (!listener)
        listener = new LiveOutput(this);
    if (!listener->isListening()) {
        const QHostAddress address = LiveOutput::configuredAddress();
        if (!listener->listen(address))
            setError(tr("Live output is off: TCP port %1 on %2: %3")
                         .arg(LiveOutput::Port)
                         .arg(address.toString(), listener->errorString()));
    }
    if (!statusTimer.isActive())
        statusTimer.start();
    // Now the link is known, the proposed name can tell this window's log from
    // another's.
    const QString shown = QDir::fromNativeSeparators(ui->logToLineEdit->text());
    if (shown == proposedLog && !ui->logToCheckBox->isChecked()) {
        proposedLog = defaultLogPath();
        setLogPath(proposedLog);
    }
}

// "usbl-<link>-<date>.log" in the logs folder; a name another window is
// writing gets a number.
QString USBLTracking::defaultLogPath() const
{
    QString name = "usbl";
    const AbstractService* parent = parentService();
    if (parent && parent->modem && parent->modem->connection()) {
        const QString link = fileNamePart(parent->modem->connection()->displayAddress());
        if (!link.isEmpty())
            name += "-" + link;
    }
    name += "-" + QDate::currentDate().toString(Qt::ISODate);
    const QString folder = QDir::homePath() + DefaultLogFolder;
    QString path = folder + name + ".log";
    for (int n = 2; LogClaims::isHeldByOther(path, this); ++n)
        path = folder + name + "-" + QString::number(n) + ".log";
    return path;
}

void USBLTracking::statusSlot()
{
    AbstractService* parent = parentService();
    const bool linkUp = parent && parent->isLinkUp();
    ui->usblTrackingPlot->setStale(!linkUp);
    showFixAge();
    if (linkUp)
        parent->sendBackEscSeq(ui->motionCompensationCheckBox->isChecked() ? ModemProtocol::UsblCompensatedQuery
                                                                       : ModemProtocol::UsblQuery);
}

int USBLTracking::droppedFixes() const
{
    return dropped;
}

void USBLTracking::showFixAge()
{
    QString text = sinceFix.isValid() ? tr("Last fix %1 s ago").arg(sinceFix.elapsed() / 1000) : tr("No fix yet");
    AbstractService* parent = parentService();
    if (parent && !parent->isLinkUp())
        text = tr("Link down. %1").arg(text);
    if (dropped > 0)
        text += tr("; %n fixes refused (unusable coordinates)", nullptr, dropped);
    ui->fixAgeLabel->setText(text);
}

// The modem computes the compensated coordinates; here only the axes change
// their names, and the plot starts afresh so that the two frames never mix.
void USBLTracking::motionCompensationToggled(bool on)
{
    USBLTrackingPlot* plot = ui->usblTrackingPlot;
    plot->clear();
    const QStringList names = on ? QStringList { "West<->East", "South<->North", "Altitude" }
                                 : QStringList { "X", "Y", "Z" };
    plot->setAxisNames(names.at(0), names.at(1), names.at(2));
    coordinateNames = on ? QStringList { tr("East"), tr("North"), tr("Altitude") } : names;

    QComboBox* pairs = ui->axisesComboBox;
    const int oldPairs = pairs->count();
    pairs->addItems({ names.at(0) + " " + names.at(1), names.at(0) + " " + names.at(2),
                      names.at(1) + " " + names.at(2) });
    setAxises(pairs->itemText(oldPairs));
    for (int i = 0; i < oldPairs; ++i)
        pairs->removeItem(0);
    pairs->setMinimumWidth(qMax(AxisComboWidth, pairs->sizeHint().width()));
}

void USBLTracking::updatedSlot()
{
    updatedTimer.stop();
    showIndicator(false);
}

void USBLTracking::showIndicator(bool on)
{
    ui->updatedLabel->setPixmap(indicatorIcon.pixmap(IndicatorSize, QIcon::Normal, on ? QIcon::On : QIcon::Off));
}

void USBLTracking::setAxises(const QString& pair)
{
    ui->usblTrackingPlot->setAxises(pair);
    ui->rangeRingsCheckBox->setEnabled(ui->usblTrackingPlot->showsHorizontalPlane());
}

void USBLTracking::setHistorySlot(const QString& text)
{
    ui->usblTrackingPlot->setHistory(text.toInt());
    geo->trackPlot()->setHistory(text.toInt());
}

void USBLTracking::toggleHistorySlot(bool on)
{
    const int history = on ? ui->historyComboBox->currentText().toInt() : 0;
    ui->usblTrackingPlot->setHistory(history);
    geo->trackPlot()->setHistory(history);
}

// The modem answers every poll with its latest fix; the first value changes
// only with a new one, and 0 means none yet.
void USBLTracking::usblAvailableSlot(int first, int second, double x, double y, double z)
{
    if (first == 0 || first == lastFixKey)
        return;
    lastFixKey = first;
    if (!USBLTrackingPlot::isPlottable(x, y, z)) {
        ++dropped;
        qCDebug(lcPosplot).noquote() << "Refused USBL: " + number(x) + ", " + number(y) + ", " + number(z);
        showFixAge();
        return;
    }
    sinceFix.start();
    showFixAge();
    ui->usblTrackingPlot->setStale(false); // it came over the link, so the link is up

    updatedTimer.stop();
    showIndicator(true);
    updatedTimer.start();

    qCDebug(lcPosplot).noquote() << "Received USBL: " + number(x) + ", " + number(y) + ", " + number(z);
    ui->usblTrackingPlot->addPoint(x, y, z);
    ui->usblTrackingPlot->redrawSoon();
    const GeoFix placed = geo->addFix(x, y, z, ui->motionCompensationCheckBox->isChecked());
    if (placed.valid)
        emit georeferencedFix({ first, placed.latitude, placed.longitude, placed.depth, placed.vesselLatitude,
                                placed.vesselLongitude, placed.vesselHeading });

    const QString line = fixLine(first, second, x, y, z);
    if (listener)
        listener->writeLine("$" + line.toLatin1() + "\r\n");
    if (ui->logToCheckBox->isChecked() && logFile.isOpen()) {
        logFile.write(line.toLatin1() + "\n");
        logFile.flush();
    }
    showReadout(x, y, z);
}

// For the person at the screen: the user's own number format, to the centimetre.
void USBLTracking::showReadout(double x, double y, double z)
{
    const QLocale locale;
    auto metres = [&locale](double value) { return locale.toString(value, 'f', 2); };
    // Clockwise from the Y axis (north, with motion compensation), as on a compass.
    double bearing = qRadiansToDegrees(std::atan2(x, y));
    if (bearing < 0)
        bearing += 360;
    // No break inside a figure with its name and unit; only between figures.
    ui->readoutLabel->setText(tr("Range\u00a0%1\u00a0m, bearing\u00a0%2\u00b0 | %3\u00a0%4\u00a0m, "
                                "%5\u00a0%6\u00a0m, %7\u00a0%8\u00a0m")
                                 .arg(metres(std::sqrt(x * x + y * y + z * z)), locale.toString(bearing, 'f', 1),
                                      coordinateNames.value(0), metres(x), coordinateNames.value(1), metres(y),
                                      coordinateNames.value(2), metres(z)));
}

void USBLTracking::scaleChanged()
{
    ui->autoScaleCheckBox->setChecked(false);
}

// The button picks a folder; the log keeps its file name, so that logging can
// be switched on right after browsing.
void USBLTracking::logToBrowseButtonClicked()
{
    const QString current = QDir::fromNativeSeparators(ui->logToLineEdit->text());
    const QFileInfo file(current);
    const bool named = !current.isEmpty() && !file.fileName().isEmpty() && !file.isDir();
    QString start = current.isEmpty() ? QDir::homePath() : current;
    if (named)
        start = file.absolutePath();
    const QFileDialog::Options options = QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks;
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Open Directory"), start, options);
    if (folder.isEmpty())
        return;
    setLogPath(QDir(folder).filePath(named ? file.fileName() : QFileInfo(defaultLogPath()).fileName()));
}

void USBLTracking::setLogPath(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    ui->logToLineEdit->setText(shown);
    ui->logToLineEdit->setToolTip(shown);
}

void USBLTracking::logToCheckBoxToggled(bool on)
{
    if (!on) {
        stopLog();
        return;
    }
    if (!startLog()) {
        // A box left checked would claim a log that is not being written.
        ui->logToCheckBox->setChecked(false);
    }
}

bool USBLTracking::startLog()
{
    const QString path = QDir::fromNativeSeparators(ui->logToLineEdit->text());
    const QDir folder = QFileInfo(path).absoluteDir();
    if (!folder.exists()) {
        qCDebug(lcPosplot) << "Creating new dir:" << folder.absolutePath();
        folder.mkpath(".");
    }
    stopLog();
    if (!LogClaims::claim(path, this)) {
        setError(tr("Another USBL window is writing the log \"%1\"; choose another file")
                     .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    if (!setPreviousLogAside(path)) {
        LogClaims::release(this);
        setError(tr("Can't move the previous log \"%1\" aside; logging is off").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    logFile.setFileName(path);
    if (!logFile.open(QIODevice::WriteOnly | QIODevice::Text)) {
        LogClaims::release(this);
        qCDebug(lcPosplot) << "Can't open file:" << path;
        setError(tr("Can't open the log file \"%1\"; logging is off").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    return true;
}

void USBLTracking::stopLog()
{
    logFile.close();
    LogClaims::release(this);
}

void USBLTracking::addCustomPointButtonClicked()
{
    const QLineEdit* fields[] = { ui->customPointXLineEdit, ui->customPointYLineEdit, ui->customPointZLineEdit };
    const char* const names[] = { "X", "Y", "Z" };
    double xyz[3];
    for (int i = 0; i < 3; ++i) {
        if (!readCoordinate(fields[i]->text(), xyz[i])) {
            setError(tr("%1 = \"%2\" is not a number (write it like %3); no point added")
                         .arg(names[i], fields[i]->text(), QLocale().toString(-60.5)));
            return;
        }
    }
    const double x = xyz[0];
    const double y = xyz[1];
    const double z = xyz[2];
    if (!USBLTrackingPlot::isPlottable(x, y, z)) {
        setError(tr("A point needs finite coordinates within %1 m").arg(USBLTrackingPlot::MaxCoordinate, 0, 'g', 6));
        return;
    }
    ui->usblTrackingPlot->addCustomPoint(x, y, z);
    ui->usblTrackingPlot->redraw();
}
