#include "ServiceWidget.h"
#include "AbstractConnection.h"
#include "AbstractService.h"
#include "Modem.h"
#include "RecordingSettings.h"
#include "RecordingSwitch.h"
#include "ReplayBar.h"
#include "ReplayConnection.h"
#include "ShellLog.h"
#include "ui_ServiceWidget.h"

#include <QLayoutItem>

namespace {
constexpr int StatusLineMs = 5000;
constexpr int RemoteAddressRetryMs = 1000;
const QSize IconSize(22, 22);
const char* const OfflineText = "OFFLINE";
// The modem's acoustic addresses.
constexpr int LowestAddress = 0;
constexpr int HighestAddress = 15;

QString linkDownText(const AbstractConnection& link, bool held)
{
    const QString reason = link.failureText();
    if (held)
        return QString::fromUtf8("Connection lost: %1 – not retrying until you press Reconnect now").arg(reason);
    const QString retrying = QString::fromUtf8("Connection lost – retrying");
    return reason.isEmpty() ? retrying : retrying + ": " + reason;
}
}

ServiceWidget::ServiceWidget()
    : ui(new Ui::ServiceWidget)
    , m_trackingSubWindow(nullptr)
    , m_usblTrackingSubWindow(nullptr)
{
    ui->setupUi(this);
    connect(ui->remoteAddressLineEdit, &QLineEdit::editingFinished, this, &ServiceWidget::changeRemoteAddress);
    connect(ui->showTrackingPushButton, &QPushButton::clicked, this, &ServiceWidget::toggleTrackingSlot);
    connect(ui->pushButton, &QPushButton::clicked, this, &ServiceWidget::toggleUSBLTrackingSlot);
    setStatusLine(ui->statusBarLabel);
    statusIcon.addPixmap(QPixmap(":/online.png").scaled(IconSize), QIcon::Normal, QIcon::On);
    statusIcon.addPixmap(QPixmap(":/offline.png").scaled(IconSize), QIcon::Normal, QIcon::Off);
    statusTimer.setInterval(StatusLineMs);
    connect(&statusTimer, &QTimer::timeout, this, &ServiceWidget::clearStatusBar);
    updateStatus(false);
}

ServiceWidget::~ServiceWidget()
{
    qCDebug(lcShell) << "ServiceWidget desctructor";
    // The service dies after us, as our child, and may still report on its way.
    if (m_service)
        m_service->disconnect(this);
}

void ServiceWidget::setService(AbstractService* service)
{
    if (!service)
        return;
    m_service = service;
    ui->widgetLayout->addWidget(service);

    const QPixmap icon(":/" + service->name.toLower().replace(' ', '-') + ".png");
    if (!icon.isNull())
        setWindowIcon(QIcon(icon.scaled(IconSize)));
    setWindowTitle(service->name);
    if (service->modem) {
        ui->infoLabel->setText(service->modem->connection()->displayAddress());
        recordSwitch = new RecordingSwitch(service->modem->connection(), this);
        ui->horizontalLayout->insertWidget(ui->horizontalLayout->indexOf(ui->reconnectPushButton) + 1, recordSwitch);
        connect(recordSwitch, &RecordingSwitch::message, this, &ServiceWidget::showMessage);
        if (auto* replay = qobject_cast<ReplayConnection*>(service->modem->connection()))
            ui->widgetLayout->insertWidget(1, new ReplayBar(replay, this));
    }
    connect(ui->statusIconLabel, &StatusIconLabel::clicked, this, &ServiceWidget::statusIconLabelClicked);
    m_trackingSubWindow = nullptr;
    m_usblTrackingSubWindow = nullptr;

    if (!service->supportsTracking()) {
        while (QLayoutItem* item = ui->trackingLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }

    connect(service, &AbstractService::sizeChanged, this, &ServiceWidget::changeSize);
    connect(service, &AbstractService::status, this, &ServiceWidget::setStatusBar);
    connect(service, &AbstractService::error, this, &ServiceWidget::displayError);
    connect(service, &AbstractService::connected, this, &ServiceWidget::connectedSlot);
    connect(service, &AbstractService::disconnected, this, &ServiceWidget::disconnectedSlot);
    connect(service, &AbstractService::acousticLinkStatusAvailable, this, &ServiceWidget::updateAcousticLinkStatus);
    connect(service, &AbstractService::localAddressAvailable, this, &ServiceWidget::localAddressAvailableSlot);
    connect(service, &AbstractService::remoteAddressAvailable, this, &ServiceWidget::remoteAddressAvailableSlot);
    connect(service, &AbstractService::remoteAddressSettingFailed, this, &ServiceWidget::remoteAddressSettingFailed);
    connect(service, &AbstractService::remoteAddressSettingSucceed, this, &ServiceWidget::remoteAddressSettingSucceed);
    connect(service, &AbstractService::bytesDropped, this, &ServiceWidget::bytesDroppedSlot);
    connect(service, &AbstractService::bytesLost, this, &ServiceWidget::bytesLostSlot);
    connect(service, &AbstractService::retrying, this, &ServiceWidget::retryingSlot);
    connect(ui->reconnectPushButton, &QPushButton::clicked, service, &AbstractService::reconnectNow);

    showStatusIcon(false);
    service->start();
}

QMdiSubWindow* ServiceWidget::trackingSubWindow() const
{
    return m_trackingSubWindow;
}

void ServiceWidget::setTrackingSubWindow(QMdiSubWindow* window)
{
    m_trackingSubWindow = window;
}

QMdiSubWindow* ServiceWidget::usblTrackingSubWindow() const
{
    return m_usblTrackingSubWindow;
}

void ServiceWidget::setUSBLTrackingSubWindow(QMdiSubWindow* window)
{
    m_usblTrackingSubWindow = window;
}

bool ServiceWidget::isRecording() const
{
    return recordSwitch && recordSwitch->isRecording();
}

void ServiceWidget::setRecording(bool on)
{
    if (recordSwitch)
        recordSwitch->setChecked(on || RecordingSettings::everyLinkRecords());
}

void ServiceWidget::restartModem()
{
    m_service->reset();
    m_service->restartModem();
}

void ServiceWidget::toggleTrackingSlot()
{
    emit toggleTracking(this);
}

void ServiceWidget::toggleUSBLTrackingSlot()
{
    emit toggleUSBLTracking(this);
}

void ServiceWidget::connectedSlot()
{
    updateStatus(true);
    linkText.clear();
    if (!statusTimer.isActive())
        clearStatusBar();
}

void ServiceWidget::disconnectedSlot()
{
    updateStatus(false);
}

void ServiceWidget::localAddressAvailableSlot(int address)
{
    appendModemNumber(QString::number(address));
    ui->localAddressLabel->setText(QString::number(address));
}

void ServiceWidget::remoteAddressAvailableSlot(int address)
{
    markRemoteAddress(false);
    ui->remoteAddressLineEdit->setText(QString::number(address));
}

void ServiceWidget::remoteAddressSettingFailed()
{
    markRemoteAddress(true);
    QTimer::singleShot(RemoteAddressRetryMs, this, &ServiceWidget::requestRemoteAddress);
}

void ServiceWidget::remoteAddressSettingSucceed()
{
    markRemoteAddress(false);
}

void ServiceWidget::closeAcousticConnection()
{
    m_service->reset();
    m_service->closeAcousticConnection();
}

void ServiceWidget::bytesDroppedSlot(int)
{
    showMessage("Bytes dropped. Check the remote address");
    m_service->reset();
}

void ServiceWidget::bytesLostSlot(qint64 count)
{
    showMessage(tr("Link lost: %n byte(s) sent to the modem were never reported sent", nullptr, int(count)));
}

void ServiceWidget::retryingSlot()
{
    if (!m_service || !m_service->modem)
        return;
    // A new state of the link replaces whatever the line said before it.
    const QString text = linkDownText(*m_service->modem->connection(), m_service->retryHeld());
    if (text == linkText && statusTimer.isActive())
        return;
    linkText = text;
    statusTimer.stop();
    clearStatusBar();
}

void ServiceWidget::setStatusBar(const QString& text)
{
    // While the link is down the service's texts are the attempts' own
    // ("Connecting to", "Can't connect to"), every second: the line keeps
    // saying why the link is down instead, and the debug log keeps them.
    if (!linkText.isEmpty())
        return;
    showMessage(text);
}

void ServiceWidget::showMessage(const QString& text)
{
    showStatusLine(text);
    statusTimer.start();
}

int ServiceWidget::statusLineInterval() const
{
    return statusTimer.interval();
}

void ServiceWidget::setStatusLineInterval(int ms)
{
    statusTimer.setInterval(ms);
}

void ServiceWidget::clearStatusBar()
{
    showStatusLine(linkText);
}

void ServiceWidget::updateStatus(bool connected)
{
    showStatusIcon(connected);
    // The modem's last word on its acoustic link is no longer news once our
    // link to it is gone.
    if (!connected)
        ui->acousticLinkStatusLabel->setText(OfflineText);
    // Shown only when there is something to reconnect: the row is narrow.
    ui->reconnectPushButton->setVisible(!connected);
    ui->remoteAddressLineEdit->setEnabled(connected);
    if (m_service)
        m_service->showLinkState(connected);
    qCDebug(lcShell) << (connected ? "updateStatus: Connected" : "updateStatus: Disconnected");
}

void ServiceWidget::updateAcousticLinkStatus(const QString& text)
{
    ui->acousticLinkStatusLabel->setText(text);
}

void ServiceWidget::changeSize()
{
    adjustSize();
}

void ServiceWidget::statusIconLabelClicked()
{
    emit reconnect();
}

void ServiceWidget::changeRemoteAddress()
{
    // Disabling the focused field moves the focus away, and the field reports
    // the end of editing once more: one edit must set the address once. A
    // disabled field (no link, or an answer still awaited) has nothing to send.
    if (!ui->remoteAddressLineEdit->isEnabled())
        return;
    const QString text = ui->remoteAddressLineEdit->text().trimmed();
    // Passing through the empty field before the modem has named its remote
    // address is no request for address 0.
    if (text.isEmpty())
        return;
    bool isNumber = false;
    const int address = text.toInt(&isNumber);
    if (!isNumber || address < LowestAddress || address > HighestAddress) {
        // Left in the field, marked, so the operator sees what was refused.
        markRemoteAddress(true);
        showMessage(tr("Remote address \"%1\" refused: it must be a number from %2 to %3")
                        .arg(text)
                        .arg(LowestAddress)
                        .arg(HighestAddress));
        return;
    }
    ui->remoteAddressLineEdit->setEnabled(false);
    m_service->setRemoteAddress(address);
}

void ServiceWidget::requestRemoteAddress()
{
    m_service->requestRemoteAddress();
}

void ServiceWidget::showStatusIcon(bool on)
{
    ui->statusIconLabel->setPixmap(statusIcon.pixmap(IconSize, QIcon::Normal, on ? QIcon::On : QIcon::Off));
}

void ServiceWidget::markRemoteAddress(bool refused)
{
    ui->remoteAddressLineEdit->setEnabled(true);
    // Unmarked, the field takes the colours of the palette and of the
    // application's style sheet, dark ones included; marked, the text stays
    // readable on the warning colour whatever the palette.
    ui->remoteAddressLineEdit->setStyleSheet(refused ? "background-color: red; color: white" : QString());
}
