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
    ui->folderLineEdit->setText(QDir::toNativeSeparators(RecordingSettings::folder()));
    ui->sizeSpinBox->setValue(RecordingSettings::maxMegabytes());
    connect(ui->browseToolButton, &QToolButton::clicked, this, &RecordingSettingsDialog::browse);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &RecordingSettingsDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &RecordingSettingsDialog::reject);
}

RecordingSettingsDialog::~RecordingSettingsDialog() = default;

void RecordingSettingsDialog::accept()
{
    // Unchanged, the folder may be one the command line gave for this run
    // only: it is not to be kept.
    if (ui->folderLineEdit->isModified())
        RecordingSettings::setFolder(QDir::fromNativeSeparators(ui->folderLineEdit->text().trimmed()));
    RecordingSettings::setMaxMegabytes(ui->sizeSpinBox->value());
    QDialog::accept();
}

void RecordingSettingsDialog::browse()
{
    const QString chosen = QFileDialog::getExistingDirectory(this, tr("Folder for link recordings"),
                                                             ui->folderLineEdit->text());
    if (chosen.isEmpty())
        return;
    ui->folderLineEdit->setText(QDir::toNativeSeparators(chosen));
    ui->folderLineEdit->setModified(true);
}
