#ifndef MODEMCAT_H
#define MODEMCAT_H

#include "CatOptions.h"

#include <QByteArray>
#include <QObject>
#include <QTextStream>
#include <QTimer>

class EventPrinter;
class LinkRecorder;
class Modem;
class ReplayConnection;
class StdinReader;

// Drives one modem from the shell: opens it and keeps reopening it, runs
// the requested instant messages, back escape sequences and command-mode
// sessions once data mode is reached, then copies standard input to the
// modem and the modem's user data to standard output.
class ModemCat : public QObject
{
    Q_OBJECT

public:
    explicit ModemCat(const CatOptions& options, QObject* parent = nullptr);
    ~ModemCat() override;

    // False with `error` set when the interface name is unknown.
    bool start(QString& error);

signals:
    // 0: done; 2: the address is wrong or the link could not be made; 3: not
    // every byte was reported sent in time, or bytes were lost with a link;
    // 4: a replayed recording is damaged or cut short after what was played.
    void finished(int exitCode);

private slots:
    void openSlot();
    void linkLostSlot();
    void switchedToDataModeSlot();
    void switchedToCommandModeSlot();
    void switchToCommandModeFailedSlot();
    void commandAnswerSlot(QString answer);
    void quietSlot();
    void receivedSlot();
    void bytesWrittenSlot(qint64 bytes);
    void instantMessageSentStatusSlot();
    void inputSlot(QByteArray data);
    void inputEndedSlot();
    void freeSpaceSlot();
    void pumpSlot();
    void linkTimeoutSlot();
    void drainTimeoutSlot();
    void bytesLostSlot(qint64 bytes);
    void errorSlot(const QString& text);
    void replayEndedSlot();
    void recordingStoppedSlot(const QString& reason);

private:
    void nextAction();
    void checkDone();
    void fail(int exitCode, const QString& message);

    const CatOptions options;
    Modem* modem;
    // Set when the link is a recording: it ends at the recording's end,
    // whatever standard input does.
    ReplayConnection* replay;
    LinkRecorder* recorder;
    StdinReader* reader;
    EventPrinter* printer;
    QTextStream err;
    QTimer retryTimer;
    QTimer linkTimer;
    QTimer quietTimer;
    QTimer drainTimer;
    bool linkUp;
    int nextActionIndex;
    bool inSession;
    QString sessionCommand;
    bool actionsDone;
    int pendingReports;
    QByteArray input; // taken from standard input, not yet taken by the modem
    bool inputEnded;
    qint64 accepted;
    qint64 confirmed;
    bool done;
};

#endif
