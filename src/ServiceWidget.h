#ifndef SERVICEWIDGET_H
#define SERVICEWIDGET_H

#include "AbstractServiceWidget.h"

#include <QIcon>
#include <QTimer>
#include <memory>

class QMdiSubWindow;
class RecordingSwitch;

namespace Ui {
class ServiceWidget;
}

// Wraps a main service: the link's address and state, the modem's acoustic
// link status and addresses, the tracking buttons and a status line.
class ServiceWidget : public AbstractServiceWidget
{
    Q_OBJECT

public:
    ServiceWidget();
    ~ServiceWidget() override;

    void setService(AbstractService* service) override;

    QMdiSubWindow* trackingSubWindow() const;
    void setTrackingSubWindow(QMdiSubWindow* window);
    QMdiSubWindow* usblTrackingSubWindow() const;
    void setUSBLTrackingSubWindow(QMdiSubWindow* window);
    // How long a message of the widget's own stays on the status line.
    int statusLineInterval() const;
    void setStatusLineInterval(int ms);
    // Whether the link's traffic is recorded; switching off leaves it on
    // when the command line asked for every link to be recorded.
    bool isRecording() const;
    void setRecording(bool on);

signals:
    void reconnect();
    void toggleTracking(ServiceWidget* widget);
    void toggleUSBLTracking(ServiceWidget* widget);

public slots:
    void restartModem();
    void toggleTrackingSlot();
    void toggleUSBLTrackingSlot();
    void connectedSlot();
    void disconnectedSlot();
    void localAddressAvailableSlot(int address);
    void remoteAddressAvailableSlot(int address);
    void remoteAddressSettingFailed();
    void remoteAddressSettingSucceed();
    void closeAcousticConnection();
    void bytesDroppedSlot(int count);
    void setStatusBar(const QString& text) override;
    void clearStatusBar() override;
    void updateStatus(bool connected);
    void updateAcousticLinkStatus(const QString& text);
    void changeSize();
    void statusIconLabelClicked();
    void changeRemoteAddress();
    void requestRemoteAddress();
    void bytesLostSlot(qint64 count);
    void retryingSlot();

private:
    // Shows a message of the widget's own for five seconds, whatever the link.
    void showMessage(const QString& text);
    void showStatusIcon(bool on);
    // Marks the remote address field as refused by the modem or by us, or clears the mark.
    void markRemoteAddress(bool refused);

    std::unique_ptr<Ui::ServiceWidget> ui;
    QIcon statusIcon;
    QTimer statusTimer;
    // Why the link is down and what is done about it; empty while it is up.
    QString linkText;
    QMdiSubWindow* m_trackingSubWindow;
    QMdiSubWindow* m_usblTrackingSubWindow;
    RecordingSwitch* recordSwitch = nullptr;
};

#endif
