#include "HostInputScanner.h"

#include "ModemProtocol.h"

namespace {
constexpr int EscapeLength = 3;
} // namespace

HostInputScanner::HostInputScanner(int guardMs, QObject* parent)
    : QObject(parent)
    , state(Data)
    , commandMode(false)
    , plusRun(0)
    , lineTooLong(false)
{
    guardTimer.setSingleShot(true);
    guardTimer.setInterval(guardMs);
    connect(&guardTimer, &QTimer::timeout, this, &HostInputScanner::guardTimeoutSlot);
}

void HostInputScanner::feed(const QByteArray& bytes)
{
    guardTimer.stop();
    for (const char byte : bytes) {
        // A slot connected to a signal of this scanner may switch the mode
        // in the middle of a chunk; the rest of the chunk follows the new mode.
        if (commandMode || state == Line)
            scanLine(byte);
        else
            scanData(byte);
    }
    flushData();
    if (plusRun > 0)
        guardTimer.start();
}

void HostInputScanner::setCommandMode(bool on)
{
    commandMode = on;
}

void HostInputScanner::reset()
{
    guardTimer.stop();
    state = Data;
    plusRun = 0;
    data.clear();
    line.clear();
    lineTooLong = false;
}

// The stuffed stream never holds "+++", so a run of three or more "+" ends
// the data: its last three bytes start control traffic.
void HostInputScanner::scanData(char byte)
{
    if (state == Prefix) {
        if (byte == ModemProtocol::SkippedLetter)
            return;
        state = Line;
        scanLine(byte);
        return;
    }
    if (byte == ModemProtocol::Plus) {
        ++plusRun;
        return;
    }
    if (plusRun >= EscapeLength && byte == ModemProtocol::AnswerLetter) {
        data.append(plusRun - EscapeLength, ModemProtocol::Plus);
        flushData();
        plusRun = 0;
        state = Prefix;
        return;
    }
    data.append(plusRun, ModemProtocol::Plus);
    plusRun = 0;
    data.append(byte);
}

void HostInputScanner::scanLine(char byte)
{
    if (isLineEnd(byte)) {
        endLine();
        return;
    }
    if (line.size() >= MaxLineSize)
        lineTooLong = true;
    else
        line.append(byte);
}

void HostInputScanner::endLine()
{
    const QString text = QString::fromLatin1(line);
    const bool dropped = lineTooLong;
    const bool asCommand = commandMode;
    line.clear();
    lineTooLong = false;
    if (asCommand) {
        // The line end of one host is CR, of another LF, of a third CR LF.
        if (!dropped && !text.isEmpty())
            emit commandLine(text);
        return;
    }
    state = Data;
    if (!dropped)
        emit backEscSeq(text);
}

void HostInputScanner::flushData()
{
    if (data.isEmpty())
        return;
    const QByteArray stuffed = data;
    data.clear();
    emit userData(stuffed);
}

void HostInputScanner::guardTimeoutSlot()
{
    if (commandMode || state != Data)
        return;
    const bool escaped = plusRun >= EscapeLength;
    data.append(escaped ? plusRun - EscapeLength : plusRun, ModemProtocol::Plus);
    plusRun = 0;
    flushData();
    if (escaped)
        emit escape();
}

bool HostInputScanner::isLineEnd(char byte)
{
    return byte == ModemProtocol::CarriageReturn || byte == ModemProtocol::LineFeed;
}
