#ifndef RECORDINGSETTINGSDIALOG_H
#define RECORDINGSETTINGSDIALOG_H

#include <QDialog>

#include <memory>

namespace Ui {
class RecordingSettingsDialog;
}

// The folder link recordings go to and the size at which a new file starts;
// saved when the user accepts. Recordings already running keep theirs.
class RecordingSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RecordingSettingsDialog(QWidget* parent = nullptr);
    ~RecordingSettingsDialog() override;

    void accept() override;

private:
    void browse();

    std::unique_ptr<Ui::RecordingSettingsDialog> ui;
};

#endif
