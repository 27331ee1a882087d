#ifndef MODEMCONFIGURATOR_H
#define MODEMCONFIGURATOR_H

#include "AbstractService.h"
#include "ServiceInterface.h"
#include "ui_ModemConfigurator.h"

#include <QFileDialog>
#include <QHash>
#include <QStringList>
#include <QTimer>

class ConfigParameter;
class QTreeWidgetItem;

// The modem's settings as pages of fields: read from the modem in a short
// command-mode session, changed ones written back, stored in the modem, and
// kept in configuration files.
class ModemConfigurator : public AbstractService, public ServiceInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ServiceInterface_iid FILE "paramdesk.json")
    Q_INTERFACES(ServiceInterface)

public:
    explicit ModemConfigurator(QWidget* parent = nullptr);
    ~ModemConfigurator() override;

    bool supportsTracking() const override;
    void focusInput() override;
    AbstractService* createInstance() override;
    void reset() override;

    QString serializeParameters() const;

public slots:
    void switchedToDataModeSlot() override;
    void switchedToCommandModeSlot() override;
    void switchToCommandModeFailedSlot() override;
    void commandAnswerAvailableSlot(const QString& answer) override;

private slots:
    void downloadClicked();
    void uploadClicked();
    void storeSettingsClicked();
    void resetDropCounterClicked();
    void changePage(QTreeWidgetItem* item, int col);
    void saveConfigurationClicked();
    void loadConfigurationClicked();
    void answerTimeoutSlot();

private:
    void registerParameters();
    void collectValues();
    void applyValues();
    void enableControls();
    void disableControls();
    void setControlsEnabled(bool enabled);
    void prepareConfigFolder();
    void startSession();
    void sendFirstCommand();
    void endSession();
    void noteAnswerToSetting(const QString& command, const QString& key, const QString& answer);
    // The file the user picked, or an empty text when the dialog was cancelled.
    QString chooseFile(QFileDialog::AcceptMode mode);

    Ui::ModemConfigurator ui;
    QStringList commandQueue;
    QHash<QString, ConfigParameter*> parameters;
    QString configPath;
    // Settings the modem refused in this session: they stay changed, so the
    // next upload tries them again, and the user is told once at its end.
    QStringList refusedKeys;
    QStringList refusals;
    // A modem that never answers must not leave the form disabled for good.
    QTimer answerTimer;
};

#endif
