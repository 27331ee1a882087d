/*
 * Connects the terminal's widgets to a DataSender for lines, hex bytes and files, to an
 * InstantMessageQueue for instant messages, and to the service's own signals. Bytes read in
 * readyReadSlot go both to the ReceivedView, which keeps only a tail, and to the ReceiveSpool,
 * which keeps all of them for saving. The modem's byte reports come back through bytesWrittenSlot
 * and bytesBufferedSlot into the sender and the counters. The sender's progress and finish signals
 * drive the progress bar, the transfer label and which send controls are enabled. Link loss,
 * dropped bytes and reset stop a file in progress, and link loss and reset also fail outstanding
 * messages.
 */
#include "DataTerminal.h"
#include "ui_DataTerminal.h"

#include "ByteFormat.h"
#include "DataSender.h"
#include "InstantMessageQueue.h"
#include "LabelWidth.h"
#include "RecentFolder.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeWidgetItem>

namespace {
const QString TimeFormat = QStringLiteral("hh:mm:ss");
// sendLineSlot indexes this by the line-end combo box's current index, so the order of these
// entries has to follow the order of the box's items.
const char* const LineEnds[] = { "", "\n", "\r", "\r\n" };
// Index 1 in LineEnds, a single "\n".
constexpr int DefaultLineEnd = 1;
} // namespace

// linkUp starts true, so the send controls begin enabled until showLinkState reports otherwise.
DataTerminal::DataTerminal(QWidget* parent)
    : AbstractService(parent)
    , ui(new Ui::DataTerminal)
    , sender(new DataSender(this, this))
    , messages(new InstantMessageQueue(this, this))
    , received(0)
    , dropped(0)
    , wireBytes(0)
    , linkUp(true)
{
    name = QStringLiteral("Data terminal");
    ui->setupUi(this);
    sender->setObjectName(QStringLiteral("dataSender"));
    messages->setObjectName(QStringLiteral("instantMessageQueue"));
    // The index chosen here selects the LineEnds entry appended to every text line.
    ui->lineEndComboBox->setCurrentIndex(DefaultLineEnd);
    // Times and addresses are short: the texts get the room.
    ui->sentMessagesTree->header()->setStretchLastSection(false);
    ui->sentMessagesTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ui->sentMessagesTree->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The received list keeps the header's stretching last section, its text column, so only the
    // time and sender columns are sized to their contents.
    ui->receivedMessagesTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ui->receivedMessagesTree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Counts of up to ten digits (gigabytes) fit from the start.
    for (QLabel* count : { ui->handedOverLabel, ui->sentLabel, ui->receivedLabel, ui->droppedLabel })
        LabelWidth::reserve(count, { QString(10, QLatin1Char('8')) });
    // Room for a progress sentence of two lines from the start: the window
    // neither jumps when a file starts nor cuts off the second line.
    ui->transferLabel->setMinimumHeight(
        ui->transferLabel->fontMetrics().boundingRect(QRect(), 0, QStringLiteral("1\n2")).height());
    // Sets the first enabled state from linkUp and from the sender, which has no file yet.
    showSendControls();

    connect(ui->sendButton, &QPushButton::clicked, this, &DataTerminal::sendLineSlot);
    connect(ui->sendLineEdit, &QLineEdit::returnPressed, this, &DataTerminal::sendLineSlot);
    connect(ui->hexCheckBox, &QCheckBox::toggled, this, &DataTerminal::hexModeSlot);
    connect(ui->sendFileButton, &QPushButton::clicked, this, &DataTerminal::chooseFileSlot);
    // Cancel goes straight to the sender; the terminal learns the result only from the sender's
    // own signals.
    connect(ui->cancelButton, &QPushButton::clicked, sender, &DataSender::cancel);
    connect(ui->saveButton, &QPushButton::clicked, this, &DataTerminal::saveSlot);
    connect(ui->clearButton, &QPushButton::clicked, this, &DataTerminal::clearSlot);
    // Index 1 of the view mode box is the hex view; every other index shows text.
    connect(ui->viewModeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), ui->receivedView,
            [this](int index) { ui->receivedView->setHexMode(index == 1); });
    connect(ui->timeStampsCheckBox, &QCheckBox::toggled, ui->receivedView, &ReceivedView::setTimeStamps);
    connect(ui->sendMessageButton, &QPushButton::clicked, this, &DataTerminal::sendMessageSlot);
    connect(ui->messageLineEdit, &QLineEdit::returnPressed, this, &DataTerminal::sendMessageSlot);

    connect(sender, &DataSender::progressChanged, this, &DataTerminal::progressSlot);
    connect(sender, &DataSender::fileFinished, this, &DataTerminal::fileFinishedSlot);
    connect(messages, &InstantMessageQueue::messageAdded, this, &DataTerminal::messageAddedSlot);
    connect(messages, &InstantMessageQueue::messageChanged, this, &DataTerminal::messageChangedSlot);

    // Connected before any wrapper widget connects its own, so the loss is
    // on record before the wrapper resets the service.
    connect(this, &AbstractService::bytesDropped, this, &DataTerminal::bytesDroppedSlot);
    connect(this, &AbstractService::disconnected, this, &DataTerminal::linkLostSlot);
    connect(this, &AbstractService::acousticLinkStatusAvailable, this, &DataTerminal::linkStatusSlot);
    // The sender is pumped only when the service reports free space in the modem's buffer.
    connect(this, &AbstractService::bufferFreeSpaceAvailable, sender, &DataSender::pump);
}

DataTerminal::~DataTerminal() = default;

// The new instance has no parent, so whoever calls this owns it.
AbstractService* DataTerminal::createInstance()
{
    return new DataTerminal;
}

void DataTerminal::reset()
{
    // Unlike linkLostSlot, this uses stop rather than abandon and leaves the link label as it is.
    sender->stop(tr("Sending stopped: the service was reset"));
    messages->failOutstanding(tr("service reset"));
}

// Only records the state and refreshes the controls; the link label's text comes from
// linkStatusSlot and linkLostSlot.
void DataTerminal::showLinkState(bool up)
{
    linkUp = up;
    showSendControls();
}

void DataTerminal::focusInput()
{
    ui->sendLineEdit->setFocus();
}

// A false return has already shown the sender's reason; a started transfer reports on through
// progressSlot and fileFinishedSlot.
bool DataTerminal::sendFile(const QString& path)
{
    QString error;
    if (!sender->sendFile(path, error)) {
        setError(error);
        return false;
    }
    return true;
}

// If the spool has a gap, saveTo refuses without a new error, so the message shows the error of
// the append that made the gap.
bool DataTerminal::saveReceivedData(const QString& path)
{
    if (!spool.saveTo(path)) {
        setError(tr("Cannot save the received data to %1: %2").arg(path, spool.errorString()));
        return false;
    }
    setStatus(tr("Saved %1 bytes to %2").arg(spool.size()).arg(path));
    return true;
}

// Reports of bytes the modem actually sent go to the sender, whose reportedSent() is what the
// "sent" counter shows.
void DataTerminal::bytesWrittenSlot(qint64 bytes)
{
    sender->bytesSentSlot(bytes);
}

void DataTerminal::bytesBufferedSlot(qint64 bytes)
{
    // Counts bytes handed to the modem over the terminal's whole life; clearSlot does not reset
    // it.
    wireBytes += bytes;
    showCounters();
}

void DataTerminal::readyReadSlot()
{
    const QByteArray bytes = readAll();
    if (bytes.isEmpty())
        return;
    // Counts every byte that arrived, including bytes the view has trimmed and the spool could not
    // keep.
    received += bytes.size();
    ui->receivedView->append(bytes, QDateTime::currentDateTime());
    // After a failed append the spool stays incomplete and append is skipped from then on, so this
    // error is shown once, not on every read, until clearSlot.
    if (spool.isComplete() && !spool.append(bytes))
        setError(tr("Received data can no longer be kept for saving: %1").arg(spool.errorString()));
    showCounters();
}

void DataTerminal::instantMessageReceivedSlot(int sender, const QString& message)
{
    // The list caps its rows and text length and scrolls by itself.
    ui->receivedMessagesTree->addMessage(QDateTime::currentDateTime(), sender, message);
}

void DataTerminal::instantMessageSentStatusSlot(bool delivered)
{
    messages->statusReported(delivered);
}

// In text mode the chosen line end is appended: "AT" with the CR LF entry becomes 4 bytes. An
// empty field sends nothing with the empty entry, but a lone "\n" with LF. Hex text gets no line
// end.
void DataTerminal::sendLineSlot()
{
    const QString text = ui->sendLineEdit->text();
    QByteArray bytes;
    if (ui->hexCheckBox->isChecked()) {
        if (!ByteFormat::parseHex(text, bytes)) {
            setError(tr("Not hex bytes: %1").arg(text));
            return;
        }
    } else {
        bytes = text.toUtf8() + LineEnds[ui->lineEndComboBox->currentIndex()];
    }
    if (bytes.isEmpty())
        return;
    // Refused while a file is being sent; the typed text stays in the field so it can be sent
    // later.
    if (!sender->sendBytes(bytes)) {
        setError(tr("Wait until %1 has been sent").arg(sender->fileName()));
        return;
    }
    // The echo shows the sent bytes in the view only; they reach neither the spool nor the
    // received counter.
    if (ui->echoCheckBox->isChecked())
        ui->receivedView->appendSent(bytes, QDateTime::currentDateTime());
    // Goes into the history before the field is cleared, so Up brings it back.
    ui->sendLineEdit->remember(text);
    ui->sendLineEdit->clear();
}

void DataTerminal::hexModeSlot(bool hex)
{
    // Hex input is sent exactly as parsed, so the line end has no effect then.
    ui->lineEndComboBox->setEnabled(!hex);
    ui->sendLineEdit->setPlaceholderText(hex ? tr("Hex bytes to send, for example 2b 2b 0d 0a") : tr("Text to send"));
}

void DataTerminal::chooseFileSlot()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Send file"), RecentFolder::start("send-file"));
    RecentFolder::remember("send-file", path);
    // A cancelled dialog gives an empty path, and then nothing is sent.
    if (!path.isEmpty())
        sendFile(path);
}

void DataTerminal::saveSlot()
{
    const QString path
        = QFileDialog::getSaveFileName(this, tr("Save received data"), RecentFolder::start("save-received"));
    RecentFolder::remember("save-received", path);
    if (!path.isEmpty())
        saveReceivedData(path);
}

// The counters stay as they are. Clearing the spool also removes a gap, so saving works again for
// the data that arrives afterwards.
void DataTerminal::clearSlot()
{
    ui->receivedView->clearData();
    spool.clear();
}

void DataTerminal::sendMessageSlot()
{
    const QString text = ui->messageLineEdit->text();
    // Returns before send, so a refusal below can only be due to characters outside printable
    // ASCII.
    if (text.isEmpty())
        return;
    // On refusal the text stays in the field so it can be corrected.
    if (!messages->send(text)) {
        setError(tr("An instant message takes printable ASCII characters only"));
        return;
    }
    ui->messageLineEdit->remember(text);
    ui->messageLineEdit->clear();
}

void DataTerminal::progressSlot()
{
    // The counters are updated on every report; the rest only while a file is in progress.
    showCounters();
    if (!sender->sendingFile())
        return;
    showSendControls();
    const qint64 size = sender->fileSize();
    // Multiplying before dividing keeps the fraction: with a maximum of 100, 2500 of 10000 bytes
    // gives 25. An empty file shows 0 rather than dividing by zero.
    ui->progressBar->setValue(size > 0 ? int(sender->fileSent() * ui->progressBar->maximum() / size) : 0);
    ui->rateLabel->setText(tr("%1 bytes/s").arg(sender->rate(), 0, 'f', 0));
    ui->transferLabel->setText(tr("%1: %2 of %3 bytes reported sent, %4 handed to the modem and not yet reported")
                                   .arg(sender->fileName())
                                   .arg(sender->fileSent())
                                   .arg(size)
                                   .arg(sender->inModem()));
}

void DataTerminal::fileFinishedSlot(DataSender::Outcome outcome, const QString& text)
{
    // The transfer has ended, so cancel is disabled and the file and send buttons follow the link
    // again.
    showSendControls();
    // Only a completed file fills the bar; every other outcome leaves it where the transfer
    // stopped.
    if (outcome == DataSender::Completed)
        ui->progressBar->setValue(ui->progressBar->maximum());
    ui->transferLabel->setText(text);
    if (outcome == DataSender::Failed)
        setError(text);
    else
        setStatus(text);
}

void DataTerminal::bytesDroppedSlot(int bytes)
{
    // Any drop abandons a file in progress, and the total accumulates over the terminal's life.
    dropped += bytes;
    sender->abandon(tr("Sending stopped: the modem dropped %1 bytes").arg(bytes));
    showCounters();
}

void DataTerminal::linkLostSlot()
{
    // Stays until the next status text arrives through linkStatusSlot; the send controls are
    // switched off only by showLinkState.
    ui->linkStatusLabel->setText(tr("OFFLINE"));
    sender->abandon(tr("Sending stopped: the link to the modem was lost"));
    messages->failOutstanding(tr("link lost"));
}

void DataTerminal::linkStatusSlot(const QString& text)
{
    ui->linkStatusLabel->setText(text);
}

// Rows are added only here, one for each queued message and in queue order, so row i shows message
// i; messageChangedSlot looks rows up by that index.
void DataTerminal::messageAddedSlot(int index)
{
    const InstantMessageQueue::Message& message = messages->at(index);
    auto* item = new QTreeWidgetItem(ui->sentMessagesTree, { message.time.toString(TimeFormat), message.text });
    item->setToolTip(1, message.text);
    showMessageStatus(item, message);
    ui->sentMessagesTree->scrollToItem(item);
}

void DataTerminal::messageChangedSlot(int index)
{
    QTreeWidgetItem* item = ui->sentMessagesTree->topLevelItem(index);
    // A change may come for an index that has no row.
    if (item)
        showMessageStatus(item, messages->at(index));
}

// A failure's reason is what the user needs most and is too long for the
// column: the whole of it is in the tooltip.
void DataTerminal::showMessageStatus(QTreeWidgetItem* item, const InstantMessageQueue::Message& message)
{
    const QString status = InstantMessageQueue::statusText(message);
    item->setText(2, status);
    item->setToolTip(2, status);
}

void DataTerminal::showCounters()
{
    ui->handedOverLabel->setText(QString::number(wireBytes));
    ui->sentLabel->setText(QString::number(sender->reportedSent()));
    ui->receivedLabel->setText(QString::number(received));
    ui->droppedLabel->setText(QString::number(dropped));
}

// The line fields and the instant message button follow only the link, so Return in the send line
// still reaches sendLineSlot during a file and gets the wait message there. The file and send
// buttons also wait for the transfer, and cancel follows only the transfer, even when the link is
// down.
void DataTerminal::showSendControls()
{
    const bool transferring = sender->sendingFile();
    for (QWidget* input : std::initializer_list<QWidget*> { ui->sendLineEdit, ui->messageLineEdit, ui->sendMessageButton })
        input->setEnabled(linkUp);
    ui->sendFileButton->setEnabled(linkUp && !transferring);
    ui->sendButton->setEnabled(linkUp && !transferring);
    ui->cancelButton->setEnabled(transferring);
}
