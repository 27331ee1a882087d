#include "ModemCat.h"

#include "AbstractConnection.h"
#include "ConnectionFactory.h"
#include "BuildIdentity.h"
#include "EventPrinter.h"
#include "LinkRecorder.h"
#include "Modem.h"
#include "ReplayConnection.h"
#include "StdinReader.h"

#include <cerrno>
#include <unistd.h>

namespace {
constexpr int RetryMs = 1000;
// A command's answer is complete once the modem has said nothing for this long.
constexpr int QuietMs = 700;
// Internal accounting of the driver, not an event of the modem.
const QSet<QByteArray> Unprinted { "internalBytesWritten" };
const QString WrongAddress("Wrong address");

void writeOut(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t count = ::write(STDOUT_FILENO, data, size_t(left));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return; // nobody reads any more
        data += count;
        left -= count;
    }
}
} // namespace

ModemCat::ModemCat(const CatOptions& options, QObject* parent)
    : QObject(parent)
    , options(options)
    , modem(nullptr)
    , replay(nullptr)
    , recorder(nullptr)
    , reader(new StdinReader(this))
    , printer(nullptr)
    , err(stderr)
    , linkUp(false)
    , nextActionIndex(0)
    , inSession(false)
    , actionsDone(false)
    , pendingReports(0)
    , inputEnded(false)
    , accepted(0)
    , confirmed(0)
    , done(false)
{
    retryTimer.setSingleShot(true);
    retryTimer.setInterval(RetryMs);
    linkTimer.setSingleShot(true);
    quietTimer.setSingleShot(true);
    quietTimer.setInterval(QuietMs);
    drainTimer.setSingleShot(true);
    connect(&retryTimer, &QTimer::timeout, this, &ModemCat::openSlot);
    connect(&linkTimer, &QTimer::timeout, this, &ModemCat::linkTimeoutSlot);
    connect(&quietTimer, &QTimer::timeout, this, &ModemCat::quietSlot);
    connect(&drainTimer, &QTimer::timeout, this, &ModemCat::drainTimeoutSlot);
    connect(reader, &StdinReader::dataAvailable, this, &ModemCat::inputSlot);
    connect(reader, &StdinReader::ended, this, &ModemCat::inputEndedSlot);
}

ModemCat::~ModemCat()
{
    // Closing the modem reports the link going down; that is no loss here.
    if (modem) {
        modem->disconnect(this);
        modem->connection()->disconnect(this);
    }
    delete printer;
    delete modem;
    // Last: the link's closing is recorded, and the file is whole when we end.
    delete recorder;
}

bool ModemCat::start(QString& error)
{
    AbstractConnection* connection = ConnectionFactory::create(options.interfaceName, options.address);
    if (!connection) {
        error = "unknown interface " + options.interfaceName;
        return false;
    }
    if (!options.recordPath.isEmpty()) {
        LinkRecorder::Options recording;
        recording.fixedPath = options.recordPath;
        recording.application = BuildIdentity::versionText("modemcat").trimmed();
        // Before the driver, which writes as soon as the link is up.
        recorder = new LinkRecorder(connection, recording);
        connect(recorder, &LinkRecorder::stopped, this, &ModemCat::recordingStoppedSlot);
    }
    modem = new Modem(connection);
    if (options.events) {
        // Before our own connections, so an event is printed before it is acted on.
        printer = new EventPrinter(modem, Unprinted, err);
    }
    connect(modem, &Modem::connectionFailed, this, &ModemCat::linkLostSlot);
    connect(modem, &Modem::disconnected, this, &ModemCat::linkLostSlot);
    // A link that goes down before any data came is no loss to the driver,
    // but still one to reopen.
    connect(connection, &AbstractConnection::disconnected, this, &ModemCat::linkLostSlot);
    connect(modem, &Modem::switchedToDataMode, this, &ModemCat::switchedToDataModeSlot);
    connect(modem, &Modem::switchedToCommandMode, this, &ModemCat::switchedToCommandModeSlot);
    connect(modem, &Modem::switchToCommandModeFailed, this, &ModemCat::switchToCommandModeFailedSlot);
    connect(modem, &Modem::commandAnswerAvailable, this, &ModemCat::commandAnswerSlot);
    connect(modem, &Modem::readyRead, this, &ModemCat::receivedSlot);
    connect(modem, &Modem::bytesWritten, this, &ModemCat::bytesWrittenSlot);
    connect(modem, &Modem::instantMessageSentStatus, this, &ModemCat::instantMessageSentStatusSlot);
    connect(modem, &Modem::bufferFreeSpaceAvailable, this, &ModemCat::freeSpaceSlot);
    connect(modem, &Modem::bytesLost, this, &ModemCat::bytesLostSlot);
    connect(modem, &Modem::error, this, &ModemCat::errorSlot);
    replay = qobject_cast<ReplayConnection*>(connection);
    if (replay) {
        replay->setSpeed(options.replaySpeed);
        connect(replay, &AbstractConnection::eof, this, &ModemCat::replayEndedSlot);
    } else {
        linkTimer.start(options.timeoutSeconds * 1000);
    }
    openSlot();
    return true;
}

void ModemCat::openSlot()
{
    if (modem->open())
        return;
    if (replay) {
        done = true; // the link said why on error()
        emit finished(2);
        return;
    }
    retryTimer.start();
}

void ModemCat::linkLostSlot()
{
    if (retryTimer.isActive())
        return;
    modem->close();
    retryTimer.start();
}

void ModemCat::switchedToDataModeSlot()
{
    if (inSession) {
        inSession = false;
        nextAction();
        return;
    }
    if (linkUp)
        pumpSlot(); // back after a lost link
}

void ModemCat::nextAction()
{
    while (nextActionIndex < options.actions.size()) {
        const CatOptions::Action& action = options.actions.at(nextActionIndex++);
        if (action.kind == CatOptions::Command) {
            inSession = true;
            sessionCommand = action.text;
            modem->switchToCommandMode();
            return;
        }
        const bool sent = action.kind == CatOptions::InstantMessage
            ? modem->sendInstantMessage(action.text)
            : modem->sendBackEscSeq(action.text, QString());
        if (!sent)
            err << "modemcat: could not send " << action.text << "\n";
        else if (action.kind == CatOptions::InstantMessage)
            ++pendingReports;
    }
    err.flush();
    if (actionsDone)
        return;
    actionsDone = true;
    reader->setPaused(false);
    checkDone();
}

void ModemCat::switchedToCommandModeSlot()
{
    if (!inSession)
        return;
    modem->sendCommand(sessionCommand);
    quietTimer.start();
}

void ModemCat::switchToCommandModeFailedSlot()
{
    if (!inSession)
        return;
    err << "modemcat: the modem did not switch to command mode for " << sessionCommand << "\n";
    inSession = false;
    nextAction();
}

void ModemCat::commandAnswerSlot(QString answer)
{
    if (!inSession)
        return;
    writeOut(answer.toLatin1() + '\n');
    quietTimer.start();
}

void ModemCat::quietSlot()
{
    if (inSession)
        modem->switchToDataMode();
}

void ModemCat::receivedSlot()
{
    writeOut(modem->readAll());
}

void ModemCat::bytesWrittenSlot(qint64 bytes)
{
    confirmed += bytes;
    checkDone();
}

void ModemCat::instantMessageSentStatusSlot()
{
    if (pendingReports > 0)
        --pendingReports;
    checkDone();
}

void ModemCat::inputSlot(QByteArray data)
{
    input.append(data);
    reader->setPaused(true);
    pumpSlot();
}

void ModemCat::inputEndedSlot()
{
    inputEnded = true;
    if (replay)
        return; // what the host writes into a replay is never reported sent
    drainTimer.start(options.timeoutSeconds * 1000);
    checkDone();
}

// The link counts as made once the modem has answered its setup: before
// that, the driver knows neither the remote address nor the free space.
void ModemCat::freeSpaceSlot()
{
    if (linkUp) {
        pumpSlot();
        return;
    }
    linkUp = true;
    linkTimer.stop();
    nextAction();
}

// The modem takes as much as its free space allows; the rest waits for the
// next report of free space.
void ModemCat::pumpSlot()
{
    if (!actionsDone || inSession)
        return;
    while (!input.isEmpty()) {
        const qint64 taken = modem->write(input);
        if (taken <= 0)
            return;
        accepted += taken;
        input.remove(0, int(taken));
    }
    reader->setPaused(false);
    checkDone();
}

void ModemCat::linkTimeoutSlot()
{
    if (!linkUp)
        fail(2, QString("cannot reach the modem on %1 %2 within %3 s")
                    .arg(options.interfaceName, options.address)
                    .arg(options.timeoutSeconds));
}

void ModemCat::drainTimeoutSlot()
{
    fail(3, QString("the modem did not report every byte sent within %1 s").arg(options.timeoutSeconds));
}

// Waiting would not bring them back: the next link's set-up empties the
// modem's buffer.
void ModemCat::bytesLostSlot(qint64 bytes)
{
    fail(3, QString("the link was lost with %1 bytes the modem had not reported sent").arg(bytes));
}

// Retrying an address that no transport takes would only wait out the time-out.
void ModemCat::errorSlot(const QString& text)
{
    // Whatever a recording has wrong with it is the user's to know.
    if (replay) {
        err << "modemcat: " << text << "\n";
        err.flush();
        return;
    }
    if (text == WrongAddress)
        fail(2, QString("wrong address for %1: \"%2\"").arg(options.interfaceName, options.address));
}

void ModemCat::replayEndedSlot()
{
    if (done)
        return;
    done = true;
    emit finished(replay->problem().isEmpty() ? 0 : 4);
}

void ModemCat::checkDone()
{
    if (done || replay || !actionsDone || inSession || !inputEnded || !input.isEmpty() || confirmed < accepted
        || pendingReports > 0)
        return;
    done = true;
    emit finished(0);
}

void ModemCat::fail(int exitCode, const QString& message)
{
    if (done)
        return;
    done = true;
    err << "modemcat: " << message << "\n";
    err.flush();
    emit finished(exitCode);
}

void ModemCat::recordingStoppedSlot(const QString& reason)
{
    // The data goes on: a recording is a by-product.
    err << "modemcat: " << reason << "\n";
    err.flush();
}
