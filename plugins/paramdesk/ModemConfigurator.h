#ifndef MODEMCONFIGURATOR_H
#define MODEMCONFIGURATOR_H

#include "AbstractService.h"
#include "ServiceInterface.h"

#include <QFileDialog>
#include <QHash>
#include <QStringList>
#include <QTimer>
#include <memory>

namespace Ui {
class ModemConfigurator;
}

class ConfigFileReader;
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
    void fitPageArea(int shown);
    void prepareConfigFolder();
    void queueCommand(const QString& key, const QString& command);
    void clearQueue();
    void startSession(bool upload);
    void sendFirstCommand();
    void endSession();
    // Tells what an upload did, once it is over.
    void reportUpload();
    void noteAnswerToSetting(const QString& key, const QString& answer);
    void storeSettings();
    // Keys of the settings whose field holds what the modem does not have yet.
    QStringList keysNotUploaded();
    // What became of a loaded file's lines: empty when every one shows as written.
    QString loadReport(const ConfigFileReader& reader, const QStringList& unknownKeys) const;
    // The file the user picked, or an empty text when the dialog was cancelled.
    QString chooseFile(QFileDialog::AcceptMode mode);

    std::unique_ptr<Ui::ModemConfigurator> ui;
    QStringList commandQueue;
    QHash<QString, ConfigParameter*> parameters;
    QString configPath;
    // The parameter each entry of commandQueue is about: an answer is matched
    // to the command in flight, never to what its text looks like.
    QStringList queuedKeys;
    // What the modem said to the commands of the session under way or last ended.
    struct SessionRecord
    {
        bool upload = false;
        // Settings the modem took, in the order they were sent.
        QStringList uploaded;
        // Settings whose value the modem reported or took.
        QStringList confirmed;
        // Settings the modem refused: they stay changed, so the next upload
        // tries them again, and the user is told once at the end.
        QStringList refusedKeys;
        QStringList refusals;
    } session;
    // The user asked to store the settings once the upload under way is over.
    bool storeAfterUpload = false;
    // A modem that never answers must not leave the form disabled for good.
    QTimer answerTimer;
};

#endif
