/*
 * Sits between a modem connection and its users and tracks which of four modes the modem is in:
 * probing, data, switching and command. Received bytes first go through the back escape sequence
 * processor, which turns the modem's answer lines into signals; what is left is user data in data
 * mode, or answer text split into lines in command mode. Writes are queued as records before they
 * reach the connection, and each written-byte count is matched against that queue in order. Data
 * waits for the room the modem reports, and the pacer decides when to ask for that room. Stuffed
 * bytes stay in `sentData` until the modem confirms them, then are reported as user bytes.
 */
#include "Modem.h"

#include "AbstractConnection.h"
#include "ModemLog.h"
#include "ModemProtocol.h"

#include <QDebug>

#include <algorithm>
#include <limits>

namespace {
constexpr int StatusIntervalMs = 1000;
// Silence kept before the escape is written, so that the modem takes it as an escape and not as
// data.
constexpr int EscapeGuardMs = 1000;
// How long to wait for the answer to the escape before the switch is reported as failed.
constexpr int EscapeAnswerTimeoutMs = 2000;
// Length of the break passed to the connection by sendBreak.
constexpr int BreakMs = 200;
// Free-space requests remembered without an answer; an answer lost for good
// must not make the list grow for ever.
constexpr int MaxFreeSpaceRequests = 64;

// Only the first LogExcerptSize characters from `from` are logged, so an oversized answer cannot
// flood the log.
void logLongAnswer(const QString& text, int from, int length)
{
    qCDebug(lcModem) << "Command answer too long, dropped:" << length << "characters beginning"
                     << text.mid(from, LogExcerptSize);
}

// How many leading bytes of `received` agree with `expected`.
int matchingPrefix(const QByteArray& received, const QByteArray& expected)
{
    // Example: received "ABX" and expected "ABC" give 2. A result equal to `expected.size()` means
    // the whole answer has arrived. A result below `received.size()` means a byte differs.
    // Anything else means the answer is still partial.
    const int length = qMin(received.size(), expected.size());
    return std::mismatch(received.constBegin(), received.constBegin() + length, expected.constBegin()).first
        - received.constBegin();
}
} // namespace

// Owns `connection` and deletes it in the destructor. Where one processor signal is connected
// twice, Qt calls the slots in the order they were connected.
Modem::Modem(AbstractConnection* connection)
    : QObject(nullptr)
    , pendingRemoteAddress(-1)
    , m_connection(connection)
    , processor(nullptr)
    , mode(ProbingMode)
    , freeSpace(0)
    , dataWritten(0)
    , streamNumber(0)
    , remoteAddress(0)
    , downWriteLogged(false)
{
    // The poll repeats every second while it runs; `lastPollAt` records each run so that
    // free-space requests can avoid duplicating it.
    statusTimer.setInterval(StatusIntervalMs);
    switchTimer.setInterval(EscapeAnswerTimeoutMs);
    // One failure per escape: a repeating timer would report the same failed
    // switch every two seconds.
    switchTimer.setSingleShot(true);
    // The modem knows the escape only after a full guard time of silence;
    // a coarse timer may fire early.
    escapeGuardTimer.setTimerType(Qt::PreciseTimer);
    escapeGuardTimer.setInterval(EscapeGuardMs);
    escapeGuardTimer.setSingleShot(true);
    earlyFreeSpaceTimer.setSingleShot(true);
    // At the fastest bit rates the buffer empties within a few tens of
    // milliseconds; a coarse timer would leave it idle.
    earlyFreeSpaceTimer.setTimerType(Qt::PreciseTimer);
    // `now()` counts milliseconds from here; every time given to the pacer uses this one clock.
    clock.start();

    if (m_connection) {
        connect(m_connection, &AbstractConnection::connected, this, &Modem::connectedSlot);
        connect(m_connection, &AbstractConnection::connectionFailed, this, &Modem::connectionFailed);
        connect(m_connection, &AbstractConnection::activated, this, &Modem::activatedSlot);
    }
    // Sender and receiver are the same object, so the auto connection is direct: byte accounting
    // runs inside every emit of internalBytesWritten, before the emitting function goes on.
    connect(this, &Modem::internalBytesWritten, this, &Modem::bytesWrittenSlot);
    if (m_connection)
        connect(m_connection, &AbstractConnection::readyRead, this, &Modem::readyReadSlot);

    using P = BackEscSeqProcessor;
    connect(&processor, &P::localAddressAvailable, this, &Modem::localAddressAvailable);
    connect(&processor, &P::bytesSentAvailable, this, &Modem::bytesSentAvailableSlot);
    // Connected before the public forward at 476, so `freeSpace` and the pacer are already updated
    // when listeners hear of the report and may write.
    connect(&processor, &P::bufferFreeSpaceAvailable, this, &Modem::bufferFreeSpaceAvailableSlot);
    connect(&processor, &P::instantMessageAvailable, this, &Modem::instantMessageAvailable);
    connect(&processor, &P::instantMessageSentStatus, this, &Modem::instantMessageSentStatus);
    connect(&processor, &P::acousticLinkStatusAvailable, this, &Modem::acousticLinkStatusAvailable);
    connect(&processor, &P::rmsAvailable, this, &Modem::rmsAvailable);
    connect(&processor, &P::integrityLevelAvailable, this, &Modem::integrityLevelAvailable);
    connect(&processor, &P::logAvailable, this, &Modem::logAvailable);
    connect(&processor, &P::usblAvailable, this, &Modem::usblAvailable);
    connect(&processor, &P::bufferSizeAvailable, this, &Modem::bufferSizeAvailable);
    connect(&processor, &P::bufferFreeSpaceAvailable, this, &Modem::bufferFreeSpaceAvailable);
    connect(&processor, &P::l2rBitrateAvailable, this, &Modem::l2rBitrateAvailable);
    // Runs after the public forward at 477, so listeners see the bit rate before the pacer takes
    // it.
    connect(&processor, &P::l2rBitrateAvailable, this, &Modem::l2rBitrateSlot);
    connect(&processor, &P::r2lBitrateAvailable, this, &Modem::r2lBitrateAvailable);
    connect(&processor, &P::propagationTimeAvailable, this, &Modem::propagationTimeAvailable);
    connect(&processor, &P::remoteAddressAvailable, this, &Modem::remoteAddressAvailable);
    // Runs after the forward at 481: listeners of remoteAddressAvailable still see the old
    // `remoteAddress`. The same order holds at 484 and 486.
    connect(&processor, &P::remoteAddressAvailable, this, &Modem::remoteAddressAvailableSlot);
    connect(&processor, &P::remoteAddressSettingFailed, this, &Modem::remoteAddressSettingFailed);
    connect(&processor, &P::remoteAddressSettingFailed, this, &Modem::remoteAddressSettingFailedSlot);
    connect(&processor, &P::remoteAddressSettingSucceed, this, &Modem::remoteAddressSettingSucceed);
    connect(&processor, &P::remoteAddressSettingSucceed, this, &Modem::remoteAddressSettingSucceedSlot);
    connect(&processor, &P::streamNumberAvailable, this, &Modem::streamNumberAvailableSlot);
    connect(&processor, &P::bytesDropped, this, &Modem::bytesDroppedSlot);
    connect(&processor, &P::soundSpeedAvailable, this, &Modem::soundSpeedAvailable);
    connect(&processor, &P::instantMessageReceived, this, &Modem::instantMessageReceived);

    if (m_connection) {
        connect(m_connection, &AbstractConnection::status, this, &Modem::status);
        connect(m_connection, &AbstractConnection::error, this, &Modem::error);
    }
    connect(&statusTimer, &QTimer::timeout, this, &Modem::connectionStatusTimerSlot);
    connect(&switchTimer, &QTimer::timeout, this, &Modem::switchToCommandModeFailedSlot);
    connect(&escapeGuardTimer, &QTimer::timeout, this, &Modem::switchToCommandModeSlot);
    connect(&earlyFreeSpaceTimer, &QTimer::timeout, this, &Modem::earlyFreeSpaceSlot);
    // Starts in probing mode with empty buffers; nothing is written until the connection reports
    // it is connected.
    init();
}

Modem::~Modem()
{
    // close() still needs the connection, so it runs before the delete.
    close();
    delete m_connection;
}

bool Modem::open()
{
    qCDebug(lcModem) << Q_FUNC_INFO;
    if (!m_connection)
        return false;
    // The service retries a failed open without closing in between; each
    // slot must still run once per event.
    connect(m_connection, &AbstractConnection::disconnected, this, &Modem::disconnectedSlot, Qt::UniqueConnection);
    connect(m_connection, &AbstractConnection::deactivated, this, &Modem::deactivatedSlot, Qt::UniqueConnection);
    return m_connection->open();
}

void Modem::close()
{
    qCDebug(lcModem) << Q_FUNC_INFO;
    // Trailing "+" bytes the processor still holds are handed to readers before the link goes
    // away; otherwise they would be lost.
    deliverHeldData();
    if (m_connection) {
        // Disconnected first, so that the close below does not call back into disconnectedSlot or
        // deactivatedSlot.
        disconnect(m_connection, &AbstractConnection::disconnected, this, &Modem::disconnectedSlot);
        disconnect(m_connection, &AbstractConnection::deactivated, this, &Modem::deactivatedSlot);
        m_connection->close();
    }
    // A poll left running would write into the next link while it is still
    // being made.
    statusTimer.stop();
    init();
}

// Returns to probing with no room, no remote address and nothing queued.
void Modem::init()
{
    qCDebug(lcModem) << Q_FUNC_INFO;
    setMode(ProbingMode);
    escapeGuardTimer.stop();
    freeSpace = 0;
    remoteAddress = 0;
    pendingRemoteAddress = -1;
    // Must come before resetBuffers, which clears `sentData` and `writeQueue`; in the other order
    // every loss would be counted as 0.
    discardUnconfirmed();
    resetBuffers();
}

void Modem::resetBuffers()
{
    earlyFreeSpaceTimer.stop();
    // A new link, or a modem that dropped its buffer: nothing learnt before holds.
    pacer.reset();
    dataWaiting = false;
    dataWritten = 0;
    freeSpaceRequests.clear();
    writeQueue.clear();
    sentData.clear();
    sentDataDestuffer.clear();
    commandText.clear();
    skippingLongLine = false;
    receiveBuffer.clear();
    transmitStuffer.clear();
    // The processor also drops any partial answer line, so bytes of the old link are never joined
    // to the new one.
    processor.reset();
}

AbstractConnection* Modem::connection() const
{
    return m_connection;
}

bool Modem::sendBreak()
{
    return m_connection && m_connection->sendBreak(BreakMs);
}

QByteArray Modem::readAll()
{
    // Hands over every buffered byte and empties the buffer; readyRead fires again only when new
    // data arrives.
    return receiveBuffer.takeBytes();
}

void Modem::dropData()
{
    // Silently does nothing while the link is down.
    if (m_connection && m_connection->isConnected())
        sendBackEscSeq(ModemProtocol::DropDataCommand, QString());
}

// --- Mode switching ---

void Modem::activatedSlot()
{
    emit connected();
}

void Modem::connectedSlot()
{
    qCDebug(lcModem) << Q_FUNC_INFO;
    setMode(ProbingMode);
    downWriteLogged = false;
    qCDebug(lcModem) << "Sending first backEscSeq";
    // The first back escape sequence finds out which mode the modem is in; readyReadSlot reads the
    // answer.
    sendBackEscSeq(ModemProtocol::ProbeCommand, QString());
    statusTimer.start();
    // The poll has just started, so a free-space request is not needed until StatusIntervalMs from
    // here.
    lastPollAt = now();
}

void Modem::deactivatedSlot()
{
    qCDebug(lcModem) << Q_FUNC_INFO;
    // The connection goes inactive while the modem is in command mode; that is no loss of the
    // link, so nothing is reported.
    if (mode == CommandMode)
        return;
    deliverHeldData();
    setMode(ProbingMode);
    emit disconnected();
}

void Modem::disconnectedSlot()
{
    qCDebug(lcModem) << Q_FUNC_INFO;
    deliverHeldData();
    setMode(ProbingMode);
    statusTimer.stop();
    // Unlike close(), the connection itself is left as it is; only the modem state starts over.
    init();
}

void Modem::readyReadSlot()
{
    qCDebug(lcModemTrace) << "Received new data";
    QByteArray data = m_connection->takeReceived();
    if (data.isEmpty())
        return;
    // The processor strips answer lines in every mode, so command text never holds them. While
    // probing, any completed answer proves the modem is in data mode. The setup sequence is sent
    // before the mode changes, because sendBackEscSeq accepts nothing outside probing and data
    // mode.
    if (processor.process(data) && mode == ProbingMode) {
        qCDebug(lcModem) << "We are in Data Modem. Setup";
        // The set-up empties the modem's buffer (a listening transport gets
        // a new link without the old one going down).
        discardUnconfirmed();
        for (const ModemProtocol::BackEscSeqCommand& setup : ModemProtocol::SetupSequence)
            sendBackEscSeq(setup.command, setup.parameter);
        setMode(DataMode);
        emit switchedToDataMode();
    }
    receiveBuffer.append(data);
    // Data made only of answer lines leaves nothing to report, unless earlier bytes are still
    // waiting for readAll.
    if (receiveBuffer.isEmpty())
        return;
    qCDebug(lcModemTrace).noquote() << "modemBuffer=" << hexExcerpt(receiveBuffer.bytes());
    switch (mode) {
    case DataMode:
        emit readyRead();
        break;
    case CommandMode:
        takeCommandText();
        splitCommandAnswers();
        break;
    case SwitchingMode:
        checkEscapeAnswer();
        break;
    default:
        checkProbeAnswer();
        break;
    }
}

void Modem::deliverHeldData()
{
    if (mode != DataMode)
        return;
    // The processor stops scanning these bytes as a possible answer, so they count as user data
    // from now on.
    const int held = processor.takeHeldPluses();
    if (held == 0)
        return;
    receiveBuffer.append(QByteArray(held, ModemProtocol::Plus));
    emit readyRead();
}

// A modem already in command mode answers the first back escape sequence
// with an error line; anything else means data is flowing.
void Modem::checkProbeAnswer()
{
    qCDebug(lcModem) << "Probably we are already in Command Mode";
    const QByteArray answer(ModemProtocol::WrongFormatAnswer);
    // Three outcomes: the full error line means command mode; a differing byte means user data, so
    // data mode; a partial match waits for more bytes.
    const int matched = matchingPrefix(receiveBuffer.bytes(), answer);
    if (matched == answer.size()) {
        qCDebug(lcModem) << "RECEIVED ERROR at " << matched;
        receiveBuffer.removeFirst(matched);
        // switchToDataMode acts only in command mode, so the mode is set first; it then sends the
        // command that returns the modem to data mode.
        setMode(CommandMode);
        switchToDataMode();
    } else if (matched < receiveBuffer.bytes().size()) {
        qCDebug(lcModem) << "RECEIVED DATA at " << matched;
        setMode(DataMode);
        emit switchedToDataMode();
        // The bytes that did not match are user data and stay in `receiveBuffer` for readAll.
        emit readyRead();
    } else {
        qCDebug(lcModem) << "RECEIVING ERROR...";
    }
}

void Modem::checkEscapeAnswer()
{
    const QByteArray answer(ModemProtocol::OkAnswer);
    const int matched = matchingPrefix(receiveBuffer.bytes(), answer);
    if (matched == answer.size()) {
        qCDebug(lcModem) << "Received OK after switching to Command Mode";
        receiveBuffer.removeFirst(matched);
        setMode(CommandMode);
        // What came after the "OK" line is the modem's command-mode text.
        if (!receiveBuffer.isEmpty())
            takeCommandText();
        switchTimer.stop();
        emit switchedToCommandMode();
        splitCommandAnswers();
    } else if (matched < receiveBuffer.bytes().size()) {
        qCDebug(lcModem) << "Received unexpected answer after switching to Command Mode";
        // Anything other than the expected answer leaves the mode unknown, so the modem is probed
        // again from scratch.
        init();
    } else {
        qCDebug(lcModem) << "Receiving OK...";
    }
}

bool Modem::switchToCommandMode()
{
    if (mode != DataMode) {
        qCDebug(lcModem) << "Can't switch to Command Mode. Current mode is not Data Mode";
        emit switchToCommandModeFailed();
        return false;
    }
    // No status requests may be written while the guard silence is running.
    m_connection->setPollEnabled(false);
    setMode(SwitchingMode);
    // The escape is written only when the guard timer fires, in switchToCommandModeSlot. Until
    // then sendBackEscSeq refuses in SwitchingMode.
    escapeGuardTimer.start();
    qCDebug(lcModem) << "Wait 1 sec";
    return true;
}

void Modem::switchToCommandModeSlot()
{
    qCDebug(lcModem) << Q_FUNC_INFO;
    // A connection that takes nothing ends the attempt; the answer timeout
    // then reports the failed switch.
    QByteArray rest(ModemProtocol::Escape);
    // Writes until the whole escape is taken; a count of 0 or less stops the loop.
    while (!rest.isEmpty()) {
        const qint64 written = m_connection->write(rest);
        if (written <= 0)
            break;
        rest.remove(0, int(written));
    }
    // Started whatever the write did: either the answer stops it, or the timeout reports failure.
    switchTimer.start();
}

void Modem::switchToCommandModeFailedSlot()
{
    // The timer may fire after the answer already ended the switch.
    if (mode == CommandMode)
        return;
    qCWarning(lcModem) << "Switch to command mode failed";
    setMode(DataMode);
    m_connection->setPollEnabled(true);
    emit switchToCommandModeFailed();
}

bool Modem::switchToDataMode()
{
    if (mode != CommandMode)
        return false;
    // The mode becomes DataMode only once this line is fully written; see lineRecordDone.
    sendCommand(ModemProtocol::DataModeCommand);
    m_connection->setPollEnabled(true);
    return true;
}

// --- Command and status channel ---

bool Modem::sendCommand(const QString& command)
{
    if (mode != CommandMode || !linkUp())
        return false;
    const QByteArray line = ModemProtocol::commandLine(command);
    qCDebug(lcModem) << "Sending command=" << QString::fromLatin1(line);
    return accountLineWrite(writeLineRecord(WriteRecord::CommandRecord, line));
}

void Modem::setMode(Mode next)
{
    // Text of one mode is never read as text of the next: an unfinished
    // answer left over from command mode would be glued to the next one.
    if (next != mode) {
        // `skippingLongLine` goes with it; otherwise the next mode's first line would be dropped.
        commandText.clear();
        skippingLongLine = false;
    }
    mode = next;
}

void Modem::takeCommandText()
{
    // Latin-1 maps each byte to one character, so character counts equal byte counts.
    QByteArray bytes = receiveBuffer.takeBytes();
    // A zero byte is no text, but what follows it is.
    bytes.replace(QByteArray(1, '\0'), QByteArray());
    commandText += QString::fromLatin1(bytes);
    qCDebug(lcModem) << "command=" << logExcerpt(commandText);
}

void Modem::splitCommandAnswers()
{
    // The rest of an oversized line is dropped up to the next line feed, across as many chunks as
    // it takes.
    if (skippingLongLine) {
        const int end = commandText.indexOf(QLatin1Char(ModemProtocol::LineFeed));
        if (end < 0) {
            commandText.clear();
            return;
        }
        commandText.remove(0, end + 1);
        skippingLongLine = false;
    }
    // One pass over the text: each search starts where the last line ended.
    QStringList answers;
    int from = 0;
    int pairEnd = commandText.indexOf(ModemProtocol::CommandLineEnd);
    for (;;) {
        int end = pairEnd;
        int separatorLength = 2;
        // While a two-character line end remains ahead, lines are split only there. Once none is
        // left, single-character ends split what remains.
        if (end < 0) {
            separatorLength = 1;
            end = commandText.indexOf(ModemProtocol::BareLineEnd, from);
        }
        if (end < 0)
            break;
        if (end - from > MaxCommandLineLength)
            logLongAnswer(commandText, from, end - from);
        else
            answers << commandText.mid(from, end - from);
        // Example: a line from 0 to an end at 5 with a two-character separator moves `from` to 7.
        from = end + separatorLength;
        if (pairEnd >= 0)
            pairEnd = commandText.indexOf(ModemProtocol::CommandLineEnd, from);
    }
    commandText.remove(0, from);
    // An unfinished line already longer than allowed is dropped now and skipped until its end, so
    // `commandText` cannot grow without bound.
    if (commandText.size() > MaxCommandLineLength) {
        logLongAnswer(commandText, 0, commandText.size());
        commandText.clear();
        skippingLongLine = true;
    }
    for (const QString& answer : qAsConst(answers)) {
        qCDebug(lcModem) << "answer=" << logExcerpt(answer);
        emit commandAnswerAvailable(answer);
        // A listener that left command mode has had the rest thrown away.
        if (mode != CommandMode)
            return;
    }
}

qint64 Modem::writeLineRecord(WriteRecord::Kind kind, const QByteArray& line)
{
    // Queued before the write, so accounting for the write always finds its record.
    writeQueue.append(WriteRecord { kind, line, 0 });
    return m_connection ? m_connection->writeLine(QString::fromLatin1(line)) : -1;
}

bool Modem::accountLineWrite(qint64 result)
{
    // A failed write ends the link; a nonnegative count goes at once through bytesWrittenSlot.
    if (result < 0) {
        close();
        init();
        return false;
    }
    emit internalBytesWritten(result);
    return true;
}

void Modem::bytesWrittenSlot(qint64 bytes)
{
    qCDebug(lcModemTrace) << "Last written=" << bytes;
    if (bytes < 0) {
        qCDebug(lcModem) << "Error occuried while writing";
        close();
        init();
        return;
    }
    // Each record is accounted in write order until the count runs out or a line is rewritten.
    while (!writeQueue.isEmpty() && accountRecord(bytes)) {
    }
}

bool Modem::accountRecord(qint64& bytes)
{
    qCDebug(lcModemTrace) << "Selecting a chunk";
    WriteRecord& record = writeQueue.first();
    if (record.kind == WriteRecord::DataRecord) {
        qCDebug(lcModemTrace) << "Data chunk";
        // A data record is queued right before its single write, and write() already shortened its
        // stream to what was taken, so only the written bytes move to `sentData`.
        if (record.bytes.size() > bytes) {
            qCDebug(lcModemTrace) << "Shrinking data chunk";
            record.bytes.truncate(int(bytes));
            qCDebug(lcModemTrace).noquote() << "Is now=" << hexExcerpt(record.bytes);
        }
        // Out of the queue before anyone hears of it: a listener may write again.
        const QByteArray done = writeQueue.takeFirst().bytes;
        qCDebug(lcModemTrace) << "Written to modem=" << done.size();
        sentData.append(done);
        bytes -= done.size();
        emit bytesBuffered(done.size());
        return true;
    }
    // The line end counts: a write that took the line but not its end must
    // still send the end.
    const qint64 remaining = record.bytes.size() + 1 - record.written;
    if (remaining > bytes) {
        if (bytes == 0) {
            // Rewriting into a connection that takes nothing would never end.
            qCDebug(lcModem) << "Line not written, dropped" << record.bytes;
            writeQueue.removeFirst();
            return false;
        }
        record.written += bytes;
        const QByteArray rest = record.bytes.mid(int(record.written));
        // This emit accounts the rewrite on its own, so the caller's loop stops here.
        emit internalBytesWritten(m_connection->writeLine(QString::fromLatin1(rest)));
        return false;
    }
    const WriteRecord done = writeQueue.takeFirst();
    bytes -= remaining;
    lineRecordDone(done);
    return true;
}

void Modem::lineRecordDone(const WriteRecord& record)
{
    if (record.kind == WriteRecord::BackEscSeqRecord) {
        const QString text = ModemProtocol::backEscSeqCommandOf(record.bytes);
        qCDebug(lcModemTrace) << "Sent backEscSeq=" << text;
        emit backEscSeqSent(text);
    } else if (record.kind == WriteRecord::InstantMessageRecord) {
        const QString text = ModemProtocol::instantMessageTextOf(record.bytes);
        qCDebug(lcModem) << "Sent IM=" << text;
        emit instantMessageSent(text);
    } else {
        const QString text = ModemProtocol::commandOf(record.bytes);
        qCDebug(lcModem) << "Sent command=" << text;
        if (text == ModemProtocol::DataModeCommand) {
            // The switch back to data mode counts from the moment its command has fully gone out.
            setMode(DataMode);
            emit switchedToDataMode();
        } else {
            emit commandSent(text);
        }
    }
}

void Modem::connectionStatusTimerSlot()
{
    lastPollAt = now();
    // A modem that is not yet known to be in data mode, or a link that is down, is probed again
    // rather than polled.
    if (m_connection->isConnected() && mode != ProbingMode) {
        qCDebug(lcModemTrace) << "Requesting status";
        for (const ModemProtocol::BackEscSeqCommand& request : ModemProtocol::StatusPollSequence)
            sendBackEscSeq(request.command, request.parameter);
    } else {
        sendBackEscSeq(ModemProtocol::ProbeCommand, QString());
    }
}

void Modem::remoteAddressAvailableSlot(int address)
{
    remoteAddress = address;
}

void Modem::remoteAddressSettingFailedSlot()
{
    pendingRemoteAddress = -1;
}

void Modem::remoteAddressSettingSucceedSlot()
{
    // A success with no address pending has nothing to apply.
    if (pendingRemoteAddress < 0) {
        qCDebug(lcModem) << "Postpone Address -1!";
        return;
    }
    remoteAddress = pendingRemoteAddress;
    pendingRemoteAddress = -1;
}

// --- Data path ---

qint64 Modem::write(const QByteArray& data)
{
    // -1 means the link is not usable; 0 means no room yet.
    if (mode != DataMode || !linkUp())
        return -1;
    // A negative report is no room either.
    const int room = int(qMin<qint64>(freeSpace, pacer.allowance(now())));
    if (room <= 0) {
        dataWaiting = true;
        requestFreeSpaceSoon();
        // Listeners learn nothing was taken; the free-space answer will ask for more.
        emit bytesWritten(0);
        return 0;
    }
    qCDebug(lcModemTrace) << "Send data";
    QByteArray payload = data;
    if (room < payload.size()) {
        qCDebug(lcModem) << "Not enough space, removing payload";
        payload.truncate(room);
    }
    transmitStuffer.clearBytes();
    // Stuffing is tried on a copy, so an attempt that does not fit leaves the stuffer's state as
    // it was.
    PlusStuffer stuffed = transmitStuffer;
    stuffed.append(payload);
    qCDebug(lcModemTrace).noquote() << "Going to send=" << hexExcerpt(stuffed.bytes());
    if (stuffed.bytes().size() > room) {
        // The longest beginning whose stuffing fits, found in one pass.
        qCDebug(lcModem) << "Removing extra overhead";
        // `fitTo` gives the payload length whose stuffed form fits in `room`, because stuffing can
        // make the stuffed bytes longer than the payload.
        payload.truncate(stuffed.fitTo(room));
    }
    transmitStuffer = stuffed;
    const QByteArray bytes = transmitStuffer.bytes();
    qCDebug(lcModemTrace).noquote() << "Actually sent=" << hexExcerpt(bytes);

    writeQueue.append(WriteRecord { WriteRecord::DataRecord, bytes, 0 });
    const qint64 written = m_connection->write(bytes);
    if (written < 0) {
        close();
        init();
        return written;
    }
    // `freeSpace` counts stuffed bytes, as the modem does.
    freeSpace -= int(written);
    dataWritten += written;
    pacer.written(now(), written);
    if (written == bytes.size()) {
        // Data left over means another free-space request is needed; once everything has gone, any
        // early request is cancelled.
        dataWaiting = payload.size() < data.size();
        if (dataWaiting)
            requestFreeSpaceSoon();
        else
            earlyFreeSpaceTimer.stop();
        emit internalBytesWritten(written);
        return payload.size();
    }
    // Only part went out: the stream goes on right after that part, and the
    // caller learns how many of its bytes it carried. The accounting counts
    // the stuffed bytes, like the modem does.
    const int taken = transmitStuffer.keepFirst(int(written));
    emit internalBytesWritten(written);
    return taken;
}

void Modem::bufferFreeSpaceAvailableSlot(QList<int> freeSpaces)
{
    if (streamNumber < 0 || streamNumber >= freeSpaces.size()) {
        qCDebug(lcModem) << "Unknown stream number";
        return;
    }
    // Unrequested reports (none should come) are taken as they are.
    const double answeredAt = now();
    // Answers are matched to requests first in, first out.
    const FreeSpaceRequest request = freeSpaceRequests.isEmpty() ? FreeSpaceRequest { dataWritten, answeredAt }
                                                                  : freeSpaceRequests.takeFirst();
    const qint64 writtenSince = dataWritten - request.dataWritten;
    qCDebug(lcModemTrace) << "availableFreeSpace=" << freeSpaces.at(streamNumber);
    if (writtenSince > 0)
        qCDebug(lcModemTrace) << "Written since the request=" << writtenSince;
    // Example: a request made at 1000 bytes written and answered at 1300 gives `writtenSince` 300;
    // a report of 2000 leaves a room of 1700, never below 0.
    freeSpace = int(qMax<qint64>(freeSpaces.at(streamNumber) - writtenSince, 0));
    pacer.answered(answeredAt, request.sentAt, freeSpaces.at(streamNumber), writtenSince);
    // A listener that writes on this report asks again itself if it must.
    if (dataWaiting)
        requestFreeSpaceSoon();
}

void Modem::requestFreeSpaceSoon()
{
    // Only one request is outstanding at a time; its answer schedules the next.
    if (!freeSpaceRequests.isEmpty())
        return;
    const int delay = pacer.delayMs(now());
    // The poll asks anyway; asking just before it would double the traffic
    // of a slow link for nothing.
    if (statusTimer.isActive() && delay >= lastPollAt + StatusIntervalMs - now()) {
        earlyFreeSpaceTimer.stop();
        return;
    }
    qCDebug(lcModemTrace) << "Free space asked in" << delay << "ms; drain" << pacer.rate() << "bytes/ms, answer in"
                          << pacer.latencyMs() << "ms";
    earlyFreeSpaceTimer.start(delay);
}

void Modem::earlyFreeSpaceSlot()
{
    // The state may have changed while the timer ran, and the poll may already have asked.
    if (mode != DataMode || !freeSpaceRequests.isEmpty() || !m_connection->isConnected())
        return;
    sendBackEscSeq(ModemProtocol::StatusCommand, QString());
}

// The modem's figures for our direction; the highest is the most the
// buffer can drain at, so the pacer errs towards asking early.
void Modem::l2rBitrateSlot(const QString&, const QString& current, const QString& mean, const QString& nominal)
{
    qint64 highest = 0;
    for (const QString& figure : { current, mean, nominal })
        highest = qMax(highest, figure.toLongLong());
    pacer.setBitrate(highest);
}

double Modem::now() const
{
    // Fractional milliseconds are kept, so the pacer can work at fast rates.
    return clock.nsecsElapsed() / 1e6;
}

bool Modem::linkUp()
{
    if (m_connection && m_connection->isConnected())
        return true;
    // Logged once per link; connectedSlot clears the flag again.
    if (!downWriteLogged)
        qCDebug(lcModem) << "Link down: nothing is written until it is up again";
    downWriteLogged = true;
    return false;
}

void Modem::discardUnconfirmed()
{
    // A copy of the destuffer keeps its state across confirmations, so stuffed bytes split by a
    // confirmation are counted once, in user bytes.
    PlusDestuffer unconfirmed = sentDataDestuffer;
    unconfirmed.clearBytes();
    unconfirmed.append(sentData);
    qint64 lost = unconfirmed.bytes().size();
    for (const WriteRecord& record : qAsConst(writeQueue)) {
        // Data records still queued were never counted as written; their stuffed sizes are added
        // as they are.
        if (record.kind == WriteRecord::DataRecord)
            lost += record.bytes.size();
    }
    sentData.clear();
    sentDataDestuffer.clear();
    if (lost == 0)
        return;
    qCDebug(lcModem) << "Unconfirmed data lost=" << lost;
    emit bytesLost(lost);
}

void Modem::streamNumberAvailableSlot(int number)
{
    streamNumber = number;
}

void Modem::bytesSentAvailableSlot(int bytes)
{
    if (sentData.isEmpty())
        return;
    qCDebug(lcModemTrace) << "byteSentAvailable=" << bytes;
    // The modem confirms stuffed bytes; destuffing turns them into the user bytes reported. The
    // destuffer's state carries over to the next confirmation.
    sentDataDestuffer.append(sentData.left(bytes));
    sentData.remove(0, bytes);
    const int userBytes = sentDataDestuffer.bytes().size();
    sentDataDestuffer.clearBytes();
    emit bytesWritten(userBytes);
}

void Modem::bytesDroppedSlot(int bytes)
{
    // The count is the modem's word: added in 64 bits, so that counts near
    // the top of the range cannot overflow the room left.
    freeSpace = int(qBound<qint64>(0, qint64(freeSpace) + bytes, std::numeric_limits<int>::max()));
    // The dropped buffer makes everything learnt and queued stale, including the pacer's
    // estimates.
    resetBuffers();
    emit bytesDropped(bytes);
}

// --- Instant messages and back escape sequences ---

bool Modem::sendBackEscSeq(const QString& command, const QString& parameter)
{
    // In switching mode the guard silence must not be broken; in command mode the line would be
    // read as a command.
    if (mode == SwitchingMode || mode == CommandMode) {
        qCDebug(lcModem) << "Can't send back escape sequence in this mode";
        return false;
    }
    if (!linkUp())
        return false;
    const QByteArray line = ModemProtocol::backEscSeq(command, parameter);
    const QString text = QString::fromLatin1(line);
    qCDebug(lcModemTrace) << "Sending backEscSeq=" << text;
    qCDebug(lcModemTrace) << "writeLine=" << text;
    const qint64 result = writeLineRecord(WriteRecord::BackEscSeqRecord, line);
    // Only a status request without a parameter counts as a free-space request, and only once some
    // bytes of it went out.
    if (result > 0 && command == QLatin1String(ModemProtocol::StatusCommand) && parameter.isEmpty()) {
        freeSpaceRequests.append(FreeSpaceRequest { dataWritten, now() });
        // The oldest request is dropped first, so a later answer is matched against a newer write
        // count.
        if (freeSpaceRequests.size() > MaxFreeSpaceRequests)
            freeSpaceRequests.removeFirst();
    }
    return accountLineWrite(result);
}

bool Modem::sendInstantMessage(const QString& message)
{
    if (mode != DataMode || !linkUp())
        return false;
    // Addressed to the last remote address learnt from the modem or set by a confirmed change.
    const QByteArray line = ModemProtocol::instantMessage(message, remoteAddress);
    qCDebug(lcModem) << "Sending Instant Message=" << QString::fromLatin1(line);
    const qint64 result = writeLineRecord(WriteRecord::InstantMessageRecord, line);
    if (result < 0)
        qCDebug(lcModem) << "Warning! wcount = " << result;
    return accountLineWrite(result);
}
