/*
 * Runs a list of modem commands in command mode, one at a time, and then returns the modem to data
 * mode. run arms the session. Each switchedToCommandMode report and each real answer goes through
 * commandModeSlot, which sends the head of pending and starts the answer timer. Once pending is
 * empty, commandModeSlot asks for data mode and sets returning. The result is emitted from
 * dataModeSlot as finished or failed. A failed switch to command mode or a lost link ends the
 * session at once.
 */
#include "CommandSession.h"

#include "Modem.h"
#include "ModemProtocol.h"

#include <QRegularExpression>

CommandSession::CommandSession(Modem* modem, QObject* parent)
    : QObject(parent)
    , modem(modem)
{
    connect(modem, &Modem::switchedToCommandMode, this, &CommandSession::commandModeSlot);
    connect(modem, &Modem::commandAnswerAvailable, this, &CommandSession::answerSlot);
    connect(modem, &Modem::switchedToDataMode, this, &CommandSession::dataModeSlot);
    connect(modem, &Modem::switchToCommandModeFailed, this, &CommandSession::commandModeFailedSlot);
    connect(modem, &Modem::disconnected, this, &CommandSession::linkLostSlot);
    answerTimer.setSingleShot(true);
    answerTimer.setInterval(AnswerTimeoutMs);
    connect(&answerTimer, &QTimer::timeout, this, &CommandSession::timeoutSlot);
}

// Answers and failure left from the last session are cleared here. If switchToCommandMode returns
// false, running stays false and the caller gets false.
bool CommandSession::run(const QStringList& commands)
{
    if (running || !modem)
        return false;
    pending = commands;
    answers.clear();
    failure.clear();
    returning = false;
    running = modem->switchToCommandMode();
    return running;
}

bool CommandSession::isRunning() const
{
    return running;
}

bool CommandSession::isNotification(const QString& line)
{
    // The static array is built once, on the first call.
    static const QRegularExpression patterns[] = {
        QRegularExpression(ModemProtocol::InstantMessagePattern),
        QRegularExpression(ModemProtocol::ShortInstantMessagePattern),
        QRegularExpression(ModemProtocol::RemoteAddressPattern),
        QRegularExpression(ModemProtocol::DropCounterPattern),
    };
    for (const QRegularExpression& pattern : patterns) {
        if (pattern.match(line).hasMatch())
            return true;
    }
    return false;
}

QStringList CommandSession::downloadCommands()
{
    return { "?L", "?G", "?C", "?AR", "?AL", "?ZC", "?ZP", "?RC", "?RT",
             "?ZL", "?M", "?ZI", "?ZH", "?S", "?ZD", "?CA", "I", "I1" };
}

void CommandSession::commandModeSlot()
{
    // returning ignores further command-mode reports once data mode has been requested.
    if (!running || returning)
        return;
    if (pending.isEmpty()) {
        returning = true;
        answerTimer.stop();
        modem->switchToDataMode();
        return;
    }
    modem->sendCommand(pending.first());
    answerTimer.start();
}

void CommandSession::answerSlot(const QString& answer)
{
    // Notifications and late lines are ignored, so they are never paired with a command.
    if (!running || returning || pending.isEmpty() || isNotification(answer))
        return;
    // For example, with pending {"?L","?G"} and answer "x", ("?L","x") is recorded and "?G" is
    // sent next.
    answers.append({ pending.takeFirst(), answer });
    commandModeSlot();
}

void CommandSession::dataModeSlot()
{
    if (!running || !returning)
        return;
    // end() runs before the signals, so a receiver can start a new run from inside its slot.
    end();
    if (failure.isEmpty())
        emit finished(answers);
    else
        emit failed(failure);
}

void CommandSession::commandModeFailedSlot()
{
    if (!running)
        return;
    end();
    emit failed("the modem did not switch to command mode");
}

void CommandSession::linkLostSlot()
{
    if (!running)
        return;
    end();
    emit failed("the link to the modem was lost");
}

// The modem goes back to data mode all the same, so the link carries data again.
void CommandSession::timeoutSlot()
{
    // pending is not empty here, because the timer runs only while a sent command waits for its
    // answer. The remaining commands are dropped, and failed is emitted once the modem is back in
    // data mode.
    failure = "the modem did not answer " + pending.first();
    pending.clear();
    commandModeSlot();
}

void CommandSession::end()
{
    // answers and failure are left untouched so that dataModeSlot can still emit them.
    answerTimer.stop();
    running = false;
    returning = false;
    pending.clear();
}
