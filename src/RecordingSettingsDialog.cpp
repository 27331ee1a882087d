/*
 * Shows the current recording folder in the platform's separators, together with the size limit.
 * Both are written back only when the dialog is accepted. Browse only fills the field.
 */
#include "RecordingSettingsDialog.h"

#include "RecordingSettings.h"
#include "ui_RecordingSettingsDialog.h"

#include <QDir>
#include <QFileDialog>

RecordingSettingsDialog::RecordingSettingsDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::RecordingSettingsDialog)
{
    ui->setupUi(this);
    // When the folder came from the command line, the field shows that one. Accepting then saves
    // it as the program's own folder.
    ui->folderLineEdit->setText(QDir::toNativeSeparators(RecordingSettings::folder()));
    ui->sizeSpinBox->setValue(RecordingSettings::maxMegabytes());
    connect(ui->browseToolButton, &QToolButton::clicked, this, &RecordingSettingsDialog::browse);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &RecordingSettingsDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &RecordingSettingsDialog::reject);
}

RecordingSettingsDialog::~RecordingSettingsDialog() = default;

void RecordingSettingsDialog::accept()
{
    // Stored with "/" separators. An emptied field saves an empty folder, which folder() then
    // reads as the default one.
    RecordingSettings::setFolder(QDir::fromNativeSeparators(ui->folderLineEdit->text().trimmed()));
    RecordingSettings::setMaxMegabytes(ui->sizeSpinBox->value());
    QDialog::accept();
}

void RecordingSettingsDialog::browse()
{
    const QString chosen = QFileDialog::getExistingDirectory(this, tr("Folder for link recordings"),
                                                             ui->folderLineEdit->text());
    // A cancelled choice comes back empty, and the field keeps its text.
    if (!chosen.isEmpty())
        ui->folderLineEdit->setText(QDir::toNativeSeparators(chosen));
}
