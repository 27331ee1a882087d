#ifndef COMMANDSESSION_H
#define COMMANDSESSION_H

#include <QObject>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class Modem;

// A short command-mode session on a modem: switches to command mode, sends
// the commands one at a time, each after the answer to the one before, and
// switches back to data mode.
class CommandSession : public QObject
{
    Q_OBJECT

public:
    using Answers = QList<QPair<QString, QString>>; // command, answer

    // A modem that has not answered a command by then is not going to.
    static constexpr int AnswerTimeoutMs = 5000;

    explicit CommandSession(Modem* modem, QObject* parent = nullptr);

    // False while another session runs.
    bool run(const QStringList& commands);
    bool isRunning() const;

    // What the modem reports in command mode on its own, not as an answer.
    static bool isNotification(const QString& line);
    // The commands that read every setting the modem reports.
    static QStringList downloadCommands();

signals:
    void finished(const CommandSession::Answers& answers);
    void failed(const QString& reason);

private:
    void commandModeSlot();
    void answerSlot(const QString& answer);
    void dataModeSlot();
    void commandModeFailedSlot();
    void linkLostSlot();
    void timeoutSlot();
    void end();

    QPointer<Modem> modem;
    QStringList pending;
    Answers answers;
    QTimer answerTimer;
    QString failure; // set when the session gave up while returning to data mode
    bool running = false;
    bool returning = false;
};

#endif
