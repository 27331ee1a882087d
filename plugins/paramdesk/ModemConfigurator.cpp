#include "ModemConfigurator.h"
#include "ConfigFileReader.h"
#include "ConfigParameter.h"
#include "ModemProtocol.h"
#include "ParamdeskLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <iterator>

namespace {

struct ParameterRow
{
    const char* key;
    bool readable;
    bool writable;
    const char* widget;
};

// Queued and written in this order.
const ParameterRow ParameterTable[] = {
    { "L", true, true, "sourceLevelSpinBox" },
    { "G", true, true, "gainComboBox" },
    { "C", true, true, "waveformIDSpinBox" },
    { "AR", true, true, "remoteAddressSpinBox" },
    { "AL", true, true, "localAddressSpinBox" },
    { "ZC", true, true, "clusterSizeSpinBox" },
    { "ZP", true, true, "packetTimeSpinBox" },
    { "RC", true, true, "retrainCountSpinBox" },
    { "RT", true, true, "retrainTimeoutSpinBox" },
    { "ZL", true, true, "poolSizeLineEdit" },
    { "M", true, true, "operationRegimeComboBox" },
    { "ZI", true, true, "idleTimeoutLineEdit" },
    { "ZH", true, true, "holdTimeoutLineEdit" },
    { "I", false, false, "idLabel" },
    { "I1", false, false, "idLabelExt" },
    { "S", true, false, "modemStatusLabel" },
    { "ZD", true, false, "dropCounterLabel" },
    { "CA", true, true, "soundSpeedLineEdit" },
};

// A modem in command mode answers at once; this is the longest a session
// waits for one answer before it gives up.
constexpr int AnswerTimeoutMs = 3000;

const QString ConfigFolder("/T4R-OXA/Configs");
const QString DropCounterKey("ZD");

// Lines the modem sends on its own in command mode; none of them answers a
// command. Only the long form of an instant message is among them, on purpose:
// the configurator has never taken the short one for a notification.
const QRegularExpression Notifications[] = {
    QRegularExpression(ModemProtocol::InstantMessagePattern),
    QRegularExpression(ModemProtocol::DropCounterPattern),
};
const QRegularExpression RemoteAddressNotification(ModemProtocol::RemoteAddressPattern);
// What follows a key in a command ("AL5" -> "AL").
const QRegularExpression CommandArgument("\\d+|,.*");

} // namespace

ModemConfigurator::ModemConfigurator(QWidget* parent)
    : AbstractService(parent)
{
    ui.setupUi(this);
    name = "Modem configurator";
    prepareConfigFolder();
    registerParameters();
    disableControls();

    answerTimer.setSingleShot(true);
    answerTimer.setInterval(AnswerTimeoutMs);
    connect(&answerTimer, &QTimer::timeout, this, &ModemConfigurator::answerTimeoutSlot);

    connect(ui.downloadButton, &QPushButton::clicked, this, &ModemConfigurator::downloadClicked);
    connect(ui.uploadButton, &QPushButton::clicked, this, &ModemConfigurator::uploadClicked);
    connect(ui.storeSettingsButton, &QPushButton::clicked, this, &ModemConfigurator::storeSettingsClicked);
    connect(ui.pushButton_4, &QPushButton::clicked, this, &ModemConfigurator::resetDropCounterClicked);
    connect(ui.saveConfigurationButton, &QPushButton::clicked, this, &ModemConfigurator::saveConfigurationClicked);
    connect(ui.loadConfigurationButton, &QPushButton::clicked, this, &ModemConfigurator::loadConfigurationClicked);
    for (auto signal : { &QTreeWidget::itemActivated, &QTreeWidget::itemChanged, &QTreeWidget::itemClicked,
                         &QTreeWidget::itemDoubleClicked, &QTreeWidget::itemEntered, &QTreeWidget::itemPressed })
        connect(ui.treeWidget, signal, this, &ModemConfigurator::changePage);
}

ModemConfigurator::~ModemConfigurator()
{
    qDeleteAll(parameters);
}

bool ModemConfigurator::supportsTracking() const
{
    return false;
}

void ModemConfigurator::focusInput()
{
    ui.downloadButton->setFocus(Qt::OtherFocusReason);
}

AbstractService* ModemConfigurator::createInstance()
{
    return new ModemConfigurator;
}

void ModemConfigurator::reset()
{
    setEnabled(true);
    ui.downloadButton->setEnabled(true);
    disableControls();
}

QString ModemConfigurator::serializeParameters() const
{
    QString text;
    for (const ParameterRow& row : ParameterTable) {
        const ConfigParameter* parameter = parameters.value(row.key);
        if (parameter && parameter->writable)
            text += QString(row.key) + " = " + parameter->value + "\n";
    }
    return text;
}

// --- Parameter model ---

void ModemConfigurator::registerParameters()
{
    qDeleteAll(parameters);
    parameters.clear();
    for (const ParameterRow& row : ParameterTable)
        parameters.insert(row.key, new ConfigParameter(row.readable, row.writable, findChild<QWidget*>(row.widget)));
}

void ModemConfigurator::collectValues()
{
    for (const ParameterRow& row : ParameterTable) {
        ConfigParameter* parameter = parameters.value(row.key);
        if (!parameter->writable || !parameter->widget)
            continue;
        parameter->collect();
        qCDebug(lcParamdesk).noquote() << QString("\"%1\"=\"%2\"").arg(row.key, parameter->value);
    }
}

void ModemConfigurator::applyValues()
{
    const bool anyValue = std::any_of(parameters.cbegin(), parameters.cend(),
                                      [](const ConfigParameter* parameter) { return !parameter->value.isEmpty(); });
    if (!anyValue)
        return;
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        if (!it.value()->widget)
            continue;
        it.value()->apply();
        it.value()->changed = refusedKeys.contains(it.key());
    }
    setEnabled(true);
    ui.downloadButton->setEnabled(true);
    enableControls();
    emit sizeChanged();
}

void ModemConfigurator::enableControls()
{
    setControlsEnabled(true);
}

void ModemConfigurator::disableControls()
{
    setControlsEnabled(false);
}

void ModemConfigurator::setControlsEnabled(bool enabled)
{
    for (QWidget* control : std::initializer_list<QWidget*> { ui.treeWidget, ui.stackedWidget, ui.uploadButton,
                                                              ui.storeSettingsButton, ui.saveConfigurationButton })
        control->setEnabled(enabled);
}

void ModemConfigurator::changePage(QTreeWidgetItem* item, int col)
{
    qCDebug(lcParamdesk) << "Change page!";
    int page = 0;
    for (QTreeWidgetItemIterator it(ui.treeWidget); *it; ++it, ++page) {
        if ((*it)->text(col) == item->text(col)) {
            ui.stackedWidget->setCurrentIndex(page);
            return;
        }
    }
}

// --- Session with the modem ---

void ModemConfigurator::downloadClicked()
{
    setEnabled(false);
    ui.downloadButton->setEnabled(false);
    registerParameters();
    for (const ParameterRow& row : ParameterTable) {
        if (row.readable)
            commandQueue << ModemProtocol::QueryMark + QString(row.key);
        else if (!row.writable)
            commandQueue << row.key;
    }
    startSession();
}

void ModemConfigurator::uploadClicked()
{
    setEnabled(false);
    collectValues();
    for (const ParameterRow& row : ParameterTable) {
        const ConfigParameter* parameter = parameters.value(row.key);
        if (parameter->writable && parameter->changed)
            commandQueue << ModemProtocol::SettingMark + QString(row.key) + parameter->value;
    }
    startSession();
}

void ModemConfigurator::startSession()
{
    refusedKeys.clear();
    refusals.clear();
    setStatus(tr("Switching to Command Mode"));
    switchToCommandMode();
}

void ModemConfigurator::switchedToCommandModeSlot()
{
    setStatus(tr("Sending commands..."));
    if (commandQueue.isEmpty()) {
        switchToDataMode();
        setStatus(tr("Switching to Data Mode"));
    } else {
        sendFirstCommand();
    }
}

void ModemConfigurator::sendFirstCommand()
{
    sendCommand(commandQueue.first());
    answerTimer.start();
}

void ModemConfigurator::commandAnswerAvailableSlot(const QString& answer)
{
    qCDebug(lcParamdesk) << "answer =" << answer;
    const QRegularExpressionMatch remoteAddress = RemoteAddressNotification.match(answer);
    const bool notification = remoteAddress.hasMatch()
        || std::any_of(std::begin(Notifications), std::end(Notifications),
                       [&answer](const QRegularExpression& pattern) { return pattern.match(answer).hasMatch(); });
    if (notification) {
        if (commandQueue.isEmpty())
            enableControls();
        if (remoteAddress.hasMatch())
            emit remoteAddressAvailable(remoteAddress.captured(1).toInt());
        return;
    }
    // A line after the session ended (a late answer) belongs to no command.
    if (commandQueue.isEmpty()) {
        qCDebug(lcParamdesk) << "No command waits for the answer " << answer;
        return;
    }
    answerTimer.stop();
    const QString command = commandQueue.takeFirst();
    qCDebug(lcParamdesk) << "Received command=" << command;

    const bool setting = command.startsWith(ModemProtocol::SettingMark);
    QString key = command;
    if (key.startsWith(setting ? ModemProtocol::SettingMark : ModemProtocol::QueryMark))
        key.remove(0, 1);
    if (!parameters.contains(key) && key.contains(CommandArgument))
        key.remove(CommandArgument);
    ConfigParameter* parameter = parameters.value(key);
    if (!parameter)
        qCDebug(lcParamdesk) << "Unknown command " << key;

    if (setting)
        noteAnswerToSetting(command, parameter ? key : QString(), answer);
    else if (parameter)
        parameter->value = answer;

    if (commandQueue.isEmpty())
        endSession();
    else
        sendFirstCommand();
}

void ModemConfigurator::noteAnswerToSetting(const QString& command, const QString& key, const QString& answer)
{
    if (!answer.startsWith(QLatin1String(ModemProtocol::Error)))
        return;
    if (key.isEmpty()) {
        refusals << QString("%1 (%2)").arg(command, answer);
        return;
    }
    refusedKeys << key;
    refusals << QString("%1 = %2 (%3)").arg(key, parameters.value(key)->value, answer);
}

void ModemConfigurator::endSession()
{
    applyValues();
    switchToDataMode();
    setStatus(tr("Switching to Data Mode"));
    enableControls();
    if (!refusals.isEmpty())
        setError(tr("The modem refused %1").arg(refusals.join(", ")));
}

void ModemConfigurator::answerTimeoutSlot()
{
    const QString command = commandQueue.value(0);
    qCDebug(lcParamdesk) << "No answer to " << command;
    commandQueue.clear();
    // Some settings may have been taken, others not: only a new download
    // tells what the modem holds now.
    registerParameters();
    refusedKeys.clear();
    reset();
    switchToDataMode();
    setError(tr("The modem did not answer %1; download the settings again").arg(command));
}

void ModemConfigurator::switchedToDataModeSlot()
{
    applyValues();
}

void ModemConfigurator::switchToCommandModeFailedSlot()
{
    // What was queued belongs to the failed session; a later one must not
    // write it to the modem unasked.
    commandQueue.clear();
    reset();
    setStatus(tr("Switch to command mode failed"));
}

void ModemConfigurator::storeSettingsClicked()
{
    if (!sendBackEscSeq(ModemProtocol::StoreSettingsCommand)) {
        setError(tr("The configuration was not stored: the modem takes no command now"));
        return;
    }
    setStatus(tr("Configuration was stored"));
}

void ModemConfigurator::resetDropCounterClicked()
{
    parameters.value(DropCounterKey)->value.clear();
    if (!sendBackEscSeq(ModemProtocol::ResetDropCounterCommand)) {
        setError(tr("The drop counter was not reset: the modem takes no command now"));
        return;
    }
    ui.dropCounterLabel->setText("0");
    setStatus(tr("Drop counter was reset"));
}

// --- Configuration files ---

void ModemConfigurator::prepareConfigFolder()
{
    configPath = QDir::toNativeSeparators(QDir::homePath() + ConfigFolder);
    if (QDir(configPath).exists())
        return;
    qCDebug(lcParamdesk) << "Creating new config dir";
    QDir().mkpath(configPath);
}

QString ModemConfigurator::chooseFile(QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(tr("T4R configs (*.t4r);; Any Files (*)"));
    if (mode == QFileDialog::AcceptSave)
        dialog.setDefaultSuffix("t4r");
    if (QFileInfo(configPath).isFile())
        dialog.selectFile(configPath);
    else
        dialog.setDirectory(configPath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void ModemConfigurator::saveConfigurationClicked()
{
    const QString path = chooseFile(QFileDialog::AcceptSave);
    if (path.isEmpty())
        return;
    collectValues();
    const QString text = serializeParameters();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        setError(tr("Cannot write file %1: %2.").arg(path, file.errorString()));
        return;
    }
    QTextStream stream(&file);
    stream << text;
    stream.flush();
    file.close();
    // A full disk shows only when the text is flushed.
    if (file.error() != QFileDevice::NoError) {
        setError(tr("Cannot write file %1: %2.").arg(path, file.errorString()));
        return;
    }
    configPath = path;
    setStatus(tr("Configuration was successfully saved"));
}

void ModemConfigurator::loadConfigurationClicked()
{
    const QString path = chooseFile(QFileDialog::AcceptOpen);
    if (path.isEmpty()) {
        qCDebug(lcParamdesk) << "No file selected";
        return;
    }
    ConfigFileReader reader;
    if (!reader.read(path)) {
        setError(tr("Cannot read ") + path + ": " + reader.errorString());
        return;
    }
    configPath = path;
    qCDebug(lcParamdesk) << "Loading options from " << path;
    for (const ConfigFileReader::Entry& entry : reader.entries()) {
        if (ConfigParameter* parameter = parameters.value(entry.key))
            parameter->value = entry.value;
    }
    refusedKeys.clear();
    applyValues();
    setStatus(tr("Configuration was successfully loaded"));
}
