#ifndef CONNECTIONDIALOG_H
#define CONNECTIONDIALOG_H

#include "HistoryField.h"

#include <QDialog>
#include <QHash>
#include <QStringList>
#include <memory>

class QSettings;
class SerialPortDiscoverer;

namespace Ui {
class ConnectionDialog;
}

// Asks which transport, address and service to open, and remembers the
// choices the user connects with in the settings group "history". Every transport has a page:
// TCP, serial (RS232 or RS485), TCP listen, SSH and the replay of a recording;
// an SSH password is never remembered.
class ConnectionDialog : public QDialog
{
    Q_OBJECT

public:
    ConnectionDialog(const QStringList& services, QSettings* settings, QWidget* parent);
    ~ConnectionDialog() override;

    QString selectedService() const;
    QString interfaceName() const;
    QString address() const;

public slots:
    void done(int result) override;
    // Accepts the dialog with that service, unless the address is wrong.
    void serviceSelected(const QString& name);

private:
    void readHistory();
    void saveHistory();
    void recordCurrentPage();
    QString currentSerialParams() const;
    // What is wrong with the address on the current page, in words; empty
    // when it can be opened.
    QString addressProblem() const;
    void addServiceButtons(const QStringList& services);
    void selectFrame(const QString& params);
    static void selectText(class QComboBox* box, const QString& text);
    QString parityLetter(const QString& text) const;
    QString parityText(const QString& letter) const;
    // Both directions walk the table alike and log every pair they visit.
    QString parityLookup(const QString& wanted, bool fromLetter) const;
    QList<const HistoryField*> historyFields() const;
    void browseRecording();
    QString recordingProblem() const;

    std::unique_ptr<Ui::ConnectionDialog> ui;
    QSettings* settings;
    SerialPortDiscoverer* portDiscoverer;
    QString m_selectedService;
    HistoryField tcpName;
    HistoryField tcpPort;
    HistoryField listenAddress;
    HistoryField listenPort;
    HistoryField sshUser;
    HistoryField sshHost;
    HistoryField sshPort;
    HistoryField replayFile;
    QString serialName;
    QString serialBaudRate;
    QString serialFlowControl;
    QString serialParams;
    bool singlePeer = false;
    QHash<QString, QString> parityCodes;
};

#endif
