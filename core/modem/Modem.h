#ifndef MODEM_H
#define MODEM_H

#include "BackEscSeqProcessor.h"
#include "FreeSpacePacer.h"
#include "PlusDestuffer.h"
#include "PlusStuffer.h"
#include "WriteRecord.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class AbstractConnection;

// The driver of one acoustic modem on one connection: finds out and switches
// its mode, carries user data stuffed in data mode, sends commands, back
// escape sequences and instant messages, polls the modem's status and turns
// its answers into signals.
class Modem : public QObject
{
    Q_OBJECT
    friend class ModemTestAccess;

public:
    enum Mode {
        ProbingMode = 0,
        DataMode = 1,
        SwitchingMode = 2,
        CommandMode = 3,
    };

    // The longest command-mode answer line taken: text without a line end
    // beyond this is dropped up to its line end, so a modem that never ends
    // a line cannot make the driver hold more.
    static constexpr int MaxCommandLineLength = 64 * 1024;

    explicit Modem(AbstractConnection* connection);
    ~Modem() override;

    bool open();
    void close();
    void resetBuffers();
    bool switchToCommandMode();
    bool switchToDataMode();
    AbstractConnection* connection() const;
    bool sendBreak();
    QByteArray readAll();
    void dropData();

    // Set by the service right after it asked for a new remote address with
    // "!AR"; adopted when the modem confirms it. -1 for none.
    int pendingRemoteAddress;

signals:
    void acousticLinkStatusAvailable(QString);
    void backEscSeqSent(QString);
    void bufferFreeSpaceAvailable(QList<int>);
    void bufferSizeAvailable(QList<int>);
    void commandAnswerAvailable(QString);
    void commandSent(QString);
    void instantMessageAvailable(QString);
    void instantMessageSent(QString);
    void instantMessageSentStatus(bool);
    void integrityLevelAvailable(QString, QString);
    void l2rBitrateAvailable(QString, QString, QString, QString);
    void localAddressAvailable(int);
    void logAvailable(QStringList);
    void propagationTimeAvailable(int);
    void r2lBitrateAvailable(QString, QString, QString, QString);
    void readyRead();
    void rmsAvailable(QString, QString);
    void switchedToCommandMode();
    void switchToCommandModeFailed();
    void switchedToDataMode();
    void usblAvailable(int, int, double, double, double);
    void remoteAddressAvailable(int);
    void remoteAddressSettingFailed();
    void remoteAddressSettingSucceed();
    void bytesDropped(int);
    void soundSpeedAvailable(int);
    void status(QString);
    void error(QString);
    void internalBytesWritten(qint64);
    void bytesWritten(qint64);
    void bytesBuffered(qint64);
    void connected();
    void connectionFailed();
    void disconnected();
    // A received instant message with the address of the modem that sent it.
    void instantMessageReceived(int sender, QString message);
    // User bytes handed to the modem and never reported sent, given up at a
    // link loss: the set-up of the next link empties the modem's buffer.
    void bytesLost(qint64);

private slots:
    void bytesDroppedSlot(int bytes);
    void earlyFreeSpaceSlot();
    void l2rBitrateSlot(const QString& channel, const QString& current, const QString& mean, const QString& nominal);

protected slots:
    virtual void activatedSlot();
    virtual void bytesWrittenSlot(qint64 bytes);
    virtual void connectedSlot();
    virtual void deactivatedSlot();
    virtual void disconnectedSlot();
    virtual void readyReadSlot();
    void bufferFreeSpaceAvailableSlot(QList<int> freeSpaces);
    void bytesSentAvailableSlot(int bytes);
    void connectionStatusTimerSlot();
    void streamNumberAvailableSlot(int number);
    void switchToCommandModeSlot();
    void switchToCommandModeFailedSlot();
    void remoteAddressAvailableSlot(int address);
    void remoteAddressSettingFailedSlot();
    void remoteAddressSettingSucceedSlot();

public:
    virtual void init();
    virtual bool sendBackEscSeq(const QString& command, const QString& parameter);
    virtual bool sendInstantMessage(const QString& message);
    virtual qint64 write(const QByteArray& data);
    virtual bool sendCommand(const QString& command);

private:
    // Queues the record of a line and writes the line with its line end.
    qint64 writeLineRecord(WriteRecord::Kind kind, const QByteArray& line);
    // After a line write: a failure resets the driver, anything else is accounted.
    bool accountLineWrite(qint64 result);
    // Accounts `bytes` against the first record; returns false once the
    // accounting has to wait for a rewrite or gave up.
    bool accountRecord(qint64& bytes);
    void lineRecordDone(const WriteRecord& record);
    // Every change of mode goes through here.
    void setMode(Mode next);
    void checkProbeAnswer();
    void checkEscapeAnswer();
    void takeCommandText();
    void splitCommandAnswers();
    // When the link ends in data mode, user data held back by the scanner is
    // delivered: it can no longer start an answer line.
    void deliverHeldData();
    // Reports and forgets the user bytes the modem has not confirmed.
    void discardUnconfirmed();
    // While user data waits for room, asks for free space when the pacer
    // expects room, if that is before the next poll: the modem's buffer can
    // drain many times a second.
    void requestFreeSpaceSoon();
    // False, with one log line per outage, while the link is down: a write
    // into a link that is not up would only fail, and the failure used to
    // close the link, cancelling the attempt that was bringing it back.
    bool linkUp();
    // Milliseconds on `clock`, finer than its whole milliseconds: answers on
    // a local link come back within one.
    double now() const;

    AbstractConnection* m_connection;
    BackEscSeqProcessor processor;
    int mode;
    QTimer statusTimer;
    QTimer switchTimer;
    // The guard second before the escape; a reset cancels it, so no "+++"
    // goes onto whatever link is up by then.
    QTimer escapeGuardTimer;
    QList<WriteRecord> writeQueue;
    QByteArray sentData;
    // Destuffs sentData as one stream, so a pair cut between two "?ZE" reports
    // is counted once.
    PlusDestuffer sentDataDestuffer;
    QString commandText;
    // The unfinished answer was too long; its rest up to the line end goes.
    bool skippingLongLine = false;
    PlusDestuffer receiveBuffer;
    PlusStuffer transmitStuffer;
    int freeSpace;
    // Stuffed data bytes written since link-up, and that count at each
    // free-space request still unanswered: a report is charged with what was
    // written after its request, so a burst of stale reports never overruns
    // the modem.
    qint64 dataWritten;
    struct FreeSpaceRequest
    {
        qint64 dataWritten;
        double sentAt; // ms on `clock`
    };
    QList<FreeSpaceRequest> freeSpaceRequests;
    QTimer earlyFreeSpaceTimer;
    FreeSpacePacer pacer;
    QElapsedTimer clock;
    // The last write left user data that did not fit.
    bool dataWaiting = false;
    // When the poll last ran, on `clock`: the next one follows a poll
    // interval later.
    double lastPollAt = 0;
    int streamNumber;
    int remoteAddress;
    bool downWriteLogged;
};

#endif
