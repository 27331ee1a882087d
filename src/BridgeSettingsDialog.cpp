/*
 * Edits a copy of BridgeSettings. The constructor fills the form from the given settings,
 * settings() writes the form back over that copy, and accept() closes the dialog only when the
 * settings are disabled or report no problem.
 */
#include "BridgeSettingsDialog.h"

#include "ui_BridgeSettingsDialog.h"

#include <QMessageBox>

BridgeSettingsDialog::BridgeSettingsDialog(const BridgeSettings& settings, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::BridgeSettingsDialog)
    , initial(settings)
{
    ui->setupUi(this);
    ui->enabledCheckBox->setChecked(settings.enabled);
    ui->hostEdit->setText(settings.host);
    ui->portSpinBox->setValue(settings.port);
    ui->clientIdEdit->setText(settings.clientId);
    ui->prefixEdit->setText(settings.topicPrefix);
    ui->stationEdit->setText(settings.station);
    // The placeholder shows the station that effectiveStation() gives, what an empty field stands
    // for.
    ui->stationEdit->setPlaceholderText(settings.effectiveStation());
    ui->usernameEdit->setText(settings.username);
    ui->passwordEdit->setText(settings.password);
    ui->caFileEdit->setText(settings.caFile);
    ui->certFileEdit->setText(settings.certFile);
    ui->keyFileEdit->setText(settings.keyFile);
    ui->queueSpinBox->setValue(settings.queueLimit);
    ui->acceptMessagesCheckBox->setChecked(settings.acceptMessages);
    ui->acceptDataCheckBox->setChecked(settings.acceptData);
    ui->acceptDownloadCheckBox->setChecked(settings.acceptDownload);
    ui->acceptSettingsCheckBox->setChecked(settings.acceptSettings);
}

BridgeSettingsDialog::~BridgeSettingsDialog() = default;

BridgeSettings BridgeSettingsDialog::settings() const
{
    // What the dialog does not show (user data, which the services keep to
    // themselves here) stays as it was.
    BridgeSettings s = initial;
    s.enabled = ui->enabledCheckBox->isChecked();
    // Names, paths and the prefix are trimmed, so stray spaces do not reach them. Username and
    // password are kept as typed, since spaces may belong to them.
    s.host = ui->hostEdit->text().trimmed();
    s.port = ui->portSpinBox->value();
    s.clientId = ui->clientIdEdit->text().trimmed();
    s.topicPrefix = ui->prefixEdit->text().trimmed();
    s.station = ui->stationEdit->text().trimmed();
    s.username = ui->usernameEdit->text();
    s.password = ui->passwordEdit->text();
    s.caFile = ui->caFileEdit->text().trimmed();
    s.certFile = ui->certFileEdit->text().trimmed();
    s.keyFile = ui->keyFileEdit->text().trimmed();
    s.queueLimit = ui->queueSpinBox->value();
    s.acceptMessages = ui->acceptMessagesCheckBox->isChecked();
    s.acceptData = ui->acceptDataCheckBox->isChecked();
    s.acceptDownload = ui->acceptDownloadCheckBox->isChecked();
    s.acceptSettings = ui->acceptSettingsCheckBox->isChecked();
    return s;
}

// Shows whatever state text the caller passes, for example the bridge's connection state.
void BridgeSettingsDialog::showState(const QString& text)
{
    ui->stateLabel->setText(text);
}

void BridgeSettingsDialog::accept()
{
    const BridgeSettings s = settings();
    const QString problem = s.problem();
    // Disabled settings pass even with a problem, so the bridge can be switched off while
    // incomplete. Enabled settings with a problem show a warning and keep the dialog open.
    if (s.enabled && !problem.isEmpty()) {
        QMessageBox::warning(this, tr("MQTT bridge"), tr("These settings cannot work: %1.").arg(problem));
        return;
    }
    QDialog::accept();
}
