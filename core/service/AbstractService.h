#ifndef ABSTRACTSERVICE_H
#define ABSTRACTSERVICE_H

#include "GeoreferencedFix.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class Modem;

// Base of every service: a widget bound to one modem, which it opens and
// keeps reopening, whose traffic it turns into overridable slots and relayed
// signals, and whose notifications it passes on to attached sub-services.
class AbstractService : public QWidget
{
    Q_OBJECT

public:
    explicit AbstractService(QWidget* parent = nullptr);
    ~AbstractService() override;

    // The service owns the modem it is given and deletes it, with its
    // connection, when destroyed or when another modem takes its place.
    void setModem(Modem* modem);

    qint64 write(const QByteArray& data);
    bool sendBackEscSeq(const QString& command);
    bool sendInstantMessage(const QString& message);
    bool sendCommand(const QString& command);
    bool switchToDataMode();
    bool switchToCommandMode();
    QByteArray readAll();

    void restartModem();
    void dropDataAndTerminateConnection();
    void dropData();
    void dropInstantMessage();
    void dropAllAndTerminateConnection();
    void closeAcousticConnection();
    void setRemoteAddress(int address);
    void requestRemoteAddress();

    void setTrackingService(AbstractService* sub);
    void setUSBLTrackingService(AbstractService* sub);
    bool hasTrackingService() const;
    bool hasUSBLTrackingService() const;
    void setParentService(AbstractService* service);
    AbstractService* parentService() const;
    // True while the link to this service's modem is up; polls wait for it,
    // since a write on a dead link only produces an error.
    bool isLinkUp() const;

public slots:
    virtual void bytesWrittenSlot(qint64 bytes);
    virtual void bytesBufferedSlot(qint64 bytes);
    virtual void readyReadSlot();
    virtual void switchedToDataModeSlot();
    virtual void switchedToCommandModeSlot();
    virtual void switchToCommandModeFailedSlot();
    virtual void backEscSeqAnswerSlot(const QString& name, const QString& payload);
    virtual void commandAnswerAvailableSlot(const QString& answer);
    virtual void instantMessageAvailableSlot(const QString& message);
    virtual void instantMessageSentStatusSlot(bool delivered);
    virtual void instantMessageReceivedSlot(int sender, const QString& message);

public:
    virtual bool supportsTracking() const;
    virtual void focusInput();
    virtual AbstractService* createInstance() = 0;
    virtual void reset();
    // The service's window tells when the link comes and goes. While it is
    // down the whole service is disabled, unless the service knows better.
    virtual void showLinkState(bool up);

signals:
    void sizeChanged();
    void error(const QString& text);
    void status(const QString& text);
    void connected();
    void disconnected();
    void localAddressAvailable(int address);
    void remoteAddressAvailable(int address);
    void remoteAddressSettingFailed();
    void remoteAddressSettingSucceed();
    void acousticLinkStatusAvailable(const QString& text);
    void bytesDropped(int count);
    void soundSpeedAvailable(int speed);
    // The modem reported its free buffer space: a service that streams data
    // writes again on it instead of polling.
    void bufferFreeSpaceAvailable(const QList<int>& freeSpaces);
    // User bytes the modem never reported sent when its link was lost.
    void bytesLost(qint64 count);
    // The link is down and another attempt is due in a second, or, when
    // retryHeld(), retrying waits for reconnectNow(). The connection's
    // lastFailure() says why.
    void retrying();
    // A USBL sub-service placed one of its parent's fixes on the earth.
    void georeferencedFix(const GeoreferencedFix& fix);

public slots:
    void retrySlot();
    void connectedSlot();
    void connectionFailedSlot();
    void disconnectedSlot();
    void start();
    // Opens the link again at once, also after retrying was held.
    void reconnectNow();

public:
    // Retrying stopped after a failure that only the user can mend.
    bool retryHeld() const;
    // Another attempt to open the link is due within a second.
    bool retryScheduled() const;

protected:
    void setError(const QString& text);
    void setStatus(const QString& text);

public:
    QString lastError;
    Modem* modem;
    AbstractService* trackingService;
    AbstractService* usblTrackingService;
    QString name;
    bool subService;

private slots:
    void connectionLostSlot();

private:
    void scheduleStart();
    void releaseModem();

    // The main service may go before its sub-services: its window deletes it
    // while theirs wait for their deferred deletion.
    QPointer<AbstractService> m_parentService;
    // The retry schedule belongs to the service alone: only a failure or a
    // loss of the link arms it, and an armed timer is never restarted, so
    // nothing (a poll, a write, a sub-window) can postpone the next attempt.
    // One pending restart at most: a link that fails in two ways at once
    // (disconnected, then the connect check) must not start two retry chains.
    QTimer restartTimer;
    bool m_retryHeld = false;
};

#endif
