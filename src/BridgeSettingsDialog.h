#ifndef BRIDGESETTINGSDIALOG_H
#define BRIDGESETTINGSDIALOG_H

#include "BridgeSettings.h"

#include <QDialog>
#include <memory>

namespace Ui {
class BridgeSettingsDialog;
}

// Collects the settings of the MQTT bridge and hands them back; refuses to
// close on settings that cannot work while the bridge is switched on.
class BridgeSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit BridgeSettingsDialog(const BridgeSettings& settings, QWidget* parent = nullptr);
    ~BridgeSettingsDialog() override;

    BridgeSettings settings() const;
    // How the bridge fares now, in a sentence.
    void showState(const QString& text);

public slots:
    void accept() override;

private:
    std::unique_ptr<Ui::BridgeSettingsDialog> ui;
    BridgeSettings initial;
};

#endif
