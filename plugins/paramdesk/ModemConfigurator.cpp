#include "ModemConfigurator.h"
#include "ui_ModemConfigurator.h"
#include "ConfigFileReader.h"
#include "ConfigParameter.h"
#include "ModemProtocol.h"
#include "ParamdeskLog.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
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
    QWidget* widget;
};

// Queued and written in this order. The fields are the form's own members,
// so that a field renamed in the form fails to build here.
QVector<ParameterRow> parameterRows(const Ui::ModemConfigurator& form)
{
    return {
        { "L", true, true, form.sourceLevelSpinBox },
        { "G", true, true, form.gainComboBox },
        { "C", true, true, form.waveformIDSpinBox },
        { "AR", true, true, form.remoteAddressSpinBox },
        { "AL", true, true, form.localAddressSpinBox },
        { "ZC", true, true, form.clusterSizeSpinBox },
        { "ZP", true, true, form.packetTimeSpinBox },
        { "RC", true, true, form.retrainCountSpinBox },
        { "RT", true, true, form.retrainTimeoutSpinBox },
        { "ZL", true, true, form.poolSizeLineEdit },
        { "M", true, true, form.operationRegimeComboBox },
        { "ZI", true, true, form.idleTimeoutLineEdit },
        { "ZH", true, true, form.holdTimeoutLineEdit },
        { "I", false, false, form.idLabel },
        { "I1", false, false, form.idLabelExt },
        { "S", true, false, form.modemStatusLabel },
        { "ZD", true, false, form.dropCounterLabel },
        { "CA", true, true, form.soundSpeedLineEdit },
    };
}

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

} // namespace

ModemConfigurator::ModemConfigurator(QWidget* parent)
    : AbstractService(parent)
    , ui(new Ui::ModemConfigurator)
{
    ui->setupUi(this);
    name = "Modem configurator";
    prepareConfigFolder();
    registerParameters();
    disableControls();

    answerTimer.setSingleShot(true);
    answerTimer.setInterval(AnswerTimeoutMs);
    connect(&answerTimer, &QTimer::timeout, this, &ModemConfigurator::answerTimeoutSlot);

    connect(ui->downloadButton, &QPushButton::clicked, this, &ModemConfigurator::downloadClicked);
    connect(ui->uploadButton, &QPushButton::clicked, this, &ModemConfigurator::uploadClicked);
    // The store button reads "Store  to modem", two spaces and all: the form
    // has always had that label, and it is kept on purpose.
    connect(ui->storeSettingsButton, &QPushButton::clicked, this, &ModemConfigurator::storeSettingsClicked);
    connect(ui->pushButton_4, &QPushButton::clicked, this, &ModemConfigurator::resetDropCounterClicked);
    connect(ui->saveConfigurationButton, &QPushButton::clicked, this, &ModemConfigurator::saveConfigurationClicked);
    connect(ui->loadConfigurationButton, &QPushButton::clicked, this, &ModemConfigurator::loadConfigurationClicked);
    connect(ui->stackedWidget, &QStackedWidget::currentChanged, this, &ModemConfigurator::fitPageArea);
    fitPageArea(ui->stackedWidget->currentIndex());
    for (auto signal : { &QTreeWidget::itemActivated, &QTreeWidget::itemChanged, &QTreeWidget::itemClicked,
                         &QTreeWidget::itemDoubleClicked, &QTreeWidget::itemEntered, &QTreeWidget::itemPressed })
        connect(ui->treeWidget, signal, this, &ModemConfigurator::changePage);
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
    ui->downloadButton->setFocus(Qt::OtherFocusReason);
}

AbstractService* ModemConfigurator::createInstance()
{
    return new ModemConfigurator;
}

void ModemConfigurator::reset()
{
    setEnabled(true);
    ui->downloadButton->setEnabled(true);
    disableControls();
}

QString ModemConfigurator::serializeParameters() const
{
    QString text;
    for (const ParameterRow& row : parameterRows(*ui)) {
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
    for (const ParameterRow& row : parameterRows(*ui))
        parameters.insert(row.key, new ConfigParameter(row.readable, row.writable, row.widget));
}

void ModemConfigurator::collectValues()
{
    for (const ParameterRow& row : parameterRows(*ui)) {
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
        it.value()->changed = session.refusedKeys.contains(it.key());
    }
    setEnabled(true);
    ui->downloadButton->setEnabled(true);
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
    for (QWidget* control : std::initializer_list<QWidget*> { ui->treeWidget, ui->stackedWidget, ui->uploadButton,
                                                              ui->storeSettingsButton, ui->saveConfigurationButton })
        control->setEnabled(enabled);
}

void ModemConfigurator::changePage(QTreeWidgetItem* item, int col)
{
    qCDebug(lcParamdesk) << "Change page!";
    int page = 0;
    for (QTreeWidgetItemIterator it(ui->treeWidget); *it; ++it, ++page) {
        if ((*it)->text(col) == item->text(col)) {
            ui->stackedWidget->setCurrentIndex(page);
            return;
        }
    }
}

void ModemConfigurator::fitPageArea(int shown)
{
    // A stack asks for the room of its largest page; the pages around the
    // one shown are left out, so that a short page needs no scroll bar.
    for (int page = 0; page < ui->stackedWidget->count(); ++page) {
        const auto policy = page == shown ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        ui->stackedWidget->widget(page)->setSizePolicy(policy, policy);
    }
}

// --- Session with the modem ---

void ModemConfigurator::downloadClicked()
{
    setEnabled(false);
    ui->downloadButton->setEnabled(false);
    registerParameters();
    for (const ParameterRow& row : parameterRows(*ui)) {
        if (row.readable)
            queueCommand(row.key, ModemProtocol::QueryMark + QString(row.key));
        else if (!row.writable)
            queueCommand(row.key, row.key);
    }
    startSession(false);
}

void ModemConfigurator::uploadClicked()
{
    setEnabled(false);
    collectValues();
    for (const ParameterRow& row : parameterRows(*ui)) {
        const ConfigParameter* parameter = parameters.value(row.key);
        if (parameter->writable && parameter->changed)
            queueCommand(row.key, ModemProtocol::SettingMark + QString(row.key) + parameter->value);
    }
    startSession(true);
}

void ModemConfigurator::queueCommand(const QString& key, const QString& command)
{
    commandQueue << command;
    queuedKeys << key;
}

void ModemConfigurator::clearQueue()
{
    commandQueue.clear();
    queuedKeys.clear();
}

void ModemConfigurator::startSession(bool upload)
{
    session = SessionRecord();
    session.upload = upload;
    setStatus(tr("Switching to Command Mode"));
    switchToCommandMode();
}

void ModemConfigurator::switchedToCommandModeSlot()
{
    setStatus(tr("Sending commands..."));
    if (commandQueue.isEmpty()) {
        setStatus(tr("Switching to Data Mode"));
        reportUpload();
        switchToDataMode();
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
    const QString key = queuedKeys.takeFirst();
    qCDebug(lcParamdesk) << "Received command=" << command;
    if (command.startsWith(ModemProtocol::SettingMark)) {
        noteAnswerToSetting(key, answer);
    } else {
        parameters.value(key)->value = answer;
        session.confirmed << key;
    }

    if (commandQueue.isEmpty())
        endSession();
    else
        sendFirstCommand();
}

void ModemConfigurator::noteAnswerToSetting(const QString& key, const QString& answer)
{
    if (!answer.startsWith(QLatin1String(ModemProtocol::Error))) {
        session.uploaded << key;
        session.confirmed << key;
        return;
    }
    session.refusedKeys << key;
    session.refusals << QString("%1 = %2 (%3)").arg(key, parameters.value(key)->value, answer);
}

void ModemConfigurator::endSession()
{
    applyValues();
    for (const QString& key : qAsConst(session.confirmed))
        parameters.value(key)->reported = parameters.value(key)->shown();
    // A refused setting is not in the modem: storing now would keep the old one.
    if (!session.refusals.isEmpty())
        storeAfterUpload = false;
    enableControls();
    // Told before the switch: data mode may be reached at once, and what
    // follows it (a store the user asked for) has the last word.
    setStatus(tr("Switching to Data Mode"));
    reportUpload();
    switchToDataMode();
}

void ModemConfigurator::reportUpload()
{
    if (!session.upload)
        return;
    const int count = session.uploaded.size();
    const QString summary = count == 0 ? tr("Nothing to upload")
        : count == 1             ? tr("Uploaded 1 setting: %1").arg(session.uploaded.first())
                                 : tr("Uploaded %1 settings: %2").arg(count).arg(session.uploaded.join(", "));
    if (session.refusals.isEmpty()) {
        setStatus(summary);
        return;
    }
    const QString refusal = tr("The modem refused %1").arg(session.refusals.join(", "));
    setError(count == 0 ? refusal : summary + ". " + refusal);
}

void ModemConfigurator::answerTimeoutSlot()
{
    const QString command = commandQueue.value(0);
    qCDebug(lcParamdesk) << "No answer to " << command;
    clearQueue();
    // Some settings may have been taken, others not: only a new download
    // tells what the modem holds now.
    registerParameters();
    session = SessionRecord();
    storeAfterUpload = false;
    reset();
    switchToDataMode();
    setError(tr("The modem did not answer %1; download the settings again").arg(command));
}

void ModemConfigurator::switchedToDataModeSlot()
{
    applyValues();
    // Back escape sequences reach the modem in data mode only.
    if (storeAfterUpload) {
        storeAfterUpload = false;
        storeSettings();
    }
}

void ModemConfigurator::switchToCommandModeFailedSlot()
{
    // What was queued belongs to the failed session; a later one must not
    // write it to the modem unasked.
    clearQueue();
    storeAfterUpload = false;
    reset();
    setStatus(tr("Switch to command mode failed"));
}

void ModemConfigurator::storeSettingsClicked()
{
    // The modem stores what it holds, not what the form shows: edits not
    // uploaded yet would be silently left out.
    const QStringList pending = keysNotUploaded();
    if (!pending.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, tr("Store to modem"),
                        tr("Settings changed here are not in the modem yet: %1").arg(pending.join(", ")),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
        box.setInformativeText(tr("The modem stores only the settings it holds. Upload the changes first?"));
        box.button(QMessageBox::Yes)->setText(tr("&Upload, then store"));
        box.button(QMessageBox::No)->setText(tr("&Store without them"));
        box.setDefaultButton(QMessageBox::Yes);
        const int choice = box.exec();
        if (choice == QMessageBox::Cancel)
            return;
        if (choice == QMessageBox::Yes) {
            storeAfterUpload = true;
            uploadClicked();
            return;
        }
    }
    storeSettings();
}

QStringList ModemConfigurator::keysNotUploaded()
{
    collectValues();
    QStringList keys;
    for (const ParameterRow& row : parameterRows(*ui)) {
        if (parameters.value(row.key)->changed)
            keys << row.key;
    }
    return keys;
}

void ModemConfigurator::storeSettings()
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
    ui->dropCounterLabel->setText("0");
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
    // The new file takes the old one's place: a device or a pipe (also one a
    // link points to) would be replaced by a plain file.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        setError(tr("Cannot write file %1: %2.").arg(path, tr("not a regular file")));
        return;
    }
    collectValues();
    const QString text = serializeParameters();
    // Written beside the old file and put in its place only when complete:
    // a full disk or a crash leaves the old configuration as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        setError(tr("Cannot write file %1: %2.").arg(path, file.errorString()));
        return;
    }
    QTextStream stream(&file);
    stream << text;
    stream.flush();
    // A full disk shows only when the buffered text goes out, and the commit
    // alone does not always notice that it failed.
    if (!file.flush() || !file.commit()) {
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
    QStringList loaded;
    QStringList unknownKeys;
    for (const ConfigFileReader::Entry& entry : reader.entries()) {
        ConfigParameter* parameter = parameters.value(entry.key);
        if (!parameter) {
            unknownKeys << entry.key;
            continue;
        }
        parameter->value = entry.value;
        loaded << entry.key;
    }
    applyValues();
    // What the modem has not got counts as changed, so that an upload writes
    // the file into the modem; with nothing downloaded that is every field.
    for (const QString& key : qAsConst(loaded)) {
        ConfigParameter* parameter = parameters.value(key);
        if (parameter->writable && !parameter->value.isEmpty()
            && (parameter->reported.isEmpty() || parameter->shown() != parameter->reported))
            parameter->changed = true;
    }
    const QString report = loadReport(reader, unknownKeys);
    if (report.isEmpty())
        setStatus(tr("Configuration was successfully loaded"));
    else
        setError(tr("Configuration was loaded with changes: %1").arg(report));
}

QString ModemConfigurator::loadReport(const ConfigFileReader& reader, const QStringList& unknownKeys) const
{
    QStringList notes;
    for (const ConfigFileReader::Entry& entry : reader.entries()) {
        const ConfigParameter* parameter = parameters.value(entry.key);
        if (!parameter)
            continue;
        if (entry.value.isEmpty()) {
            notes << tr("%1 has no value, left as it was").arg(entry.key);
            continue;
        }
        const QString fit = parameter->fit(entry.value);
        if (!fit.isEmpty())
            notes << QString("%1 = %2 %3").arg(entry.key, entry.value, fit);
    }
    for (const QString& key : unknownKeys)
        notes << tr("\"%1\" is unknown").arg(key);
    for (int line : reader.skippedLines())
        notes << tr("line %1 is no setting").arg(line);
    return notes.join("; ");
}
