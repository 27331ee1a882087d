#ifndef DATATERMINAL_H
#define DATATERMINAL_H

#include "AbstractService.h"
#include "DataSender.h"
#include "InstantMessageQueue.h"
#include "ReceiveSpool.h"
#include "ServiceInterface.h"

#include <memory>

namespace Ui {
class DataTerminal;
}
class QTreeWidgetItem;

// A terminal on the acoustic link: shows the user data and instant messages
// that arrive, sends lines, hex bytes, files and instant messages, and keeps
// the counts of what went where.
class DataTerminal : public AbstractService, public ServiceInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ServiceInterface_iid FILE "dataterm.json")
    Q_INTERFACES(ServiceInterface)

public:
    explicit DataTerminal(QWidget* parent = nullptr);
    ~DataTerminal() override;

    AbstractService* createInstance() override;
    // Stops a file in progress and gives up on unreported messages: the modem
    // is about to lose them, or just did. What was received stays, and so
    // does the account of what the modem still holds.
    void reset() override;
    void focusInput() override;
    // While the link is down only sending is off: what was received stays
    // there to read, count and save.
    void showLinkState(bool up) override;

    // What the buttons do once their file dialog has a name.
    bool sendFile(const QString& path);
    bool saveReceivedData(const QString& path);

public slots:
    void bytesWrittenSlot(qint64 bytes) override;
    void bytesBufferedSlot(qint64 bytes) override;
    void readyReadSlot() override;
    void instantMessageReceivedSlot(int sender, const QString& message) override;
    void instantMessageSentStatusSlot(bool delivered) override;

private slots:
    void sendLineSlot();
    void hexModeSlot(bool hex);
    void chooseFileSlot();
    void saveSlot();
    void clearSlot();
    void sendMessageSlot();
    void progressSlot();
    void fileFinishedSlot(DataSender::Outcome outcome, const QString& text);
    void bytesDroppedSlot(int bytes);
    void linkLostSlot();
    void linkStatusSlot(const QString& text);
    void messageAddedSlot(int index);
    void messageChangedSlot(int index);

private:
    void showCounters();
    void showSendControls();
    static void showMessageStatus(QTreeWidgetItem* item, const InstantMessageQueue::Message& message);

    std::unique_ptr<Ui::DataTerminal> ui;
    DataSender* sender;
    InstantMessageQueue* messages;
    ReceiveSpool spool;
    qint64 received;
    qint64 dropped;
    qint64 wireBytes;
    bool linkUp;
};

#endif
