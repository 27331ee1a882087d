/*
 * Builds and reads the byte lines of the modem protocol: "AT" command lines, "+++AT" back escape
 * sequences, instant message lines and framed answer lines. Each reader strips what its builder
 * adds, and text crosses as Latin-1.
 */
#include "ModemProtocol.h"

namespace ModemProtocol {

namespace {
const QByteArray CommandPrefix("AT");
const QByteArray BackEscSeqPrefix = QByteArray(Escape) + CommandPrefix;
constexpr char InstantMessageFieldSeparator = ',';
// "*SENDIM", length, address and "ack" each end with a comma.
constexpr int InstantMessageHeaderFields = 4;
} // namespace

QByteArray commandLine(const QString& command)
{
    return CommandPrefix + command.toLatin1();
}

QString commandOf(const QByteArray& line)
{
    // A line without "AT" is returned whole, not refused.
    const QByteArray command = line.startsWith(CommandPrefix) ? line.mid(CommandPrefix.size()) : line;
    return QString::fromLatin1(command);
}

QByteArray backEscSeq(const QString& command, const QString& parameter)
{
    return BackEscSeqPrefix + (command + parameter).toLatin1();
}

QString backEscSeqCommandOf(const QByteArray& line)
{
    // The prefix is not checked: the first five bytes go whatever they are.
    return QString::fromLatin1(line.mid(BackEscSeqPrefix.size()));
}

QByteArray instantMessage(const QString& message, int address)
{
    // For "hi" to address 3 this gives "*SENDIM,2,3,ack,"; the length counts QString characters.
    const QString fields = QString("%1,%2,%3,%4,")
                               .arg(InstantMessageCommand)
                               .arg(message.size())
                               .arg(address)
                               .arg(InstantMessageAck);
    return BackEscSeqPrefix + (fields + message).toLatin1();
}

QString instantMessageTextOf(const QByteArray& line)
{
    int start = 0;
    // Stops just past the fourth comma, so commas in the message stay; fewer than four commas give
    // an empty string.
    for (int field = 0; field < InstantMessageHeaderFields && start >= 0; ++field) {
        start = line.indexOf(InstantMessageFieldSeparator, start);
        if (start >= 0)
            ++start;
    }
    return start < 0 ? QString() : QString::fromLatin1(line.mid(start));
}

QByteArray answerLine(const QByteArray& name, const QByteArray& payload)
{
    // Name "?S" with payload "OK" gives "+++AT?S:2:OK\r\n".
    return BackEscSeqPrefix + name + FieldSeparator + QByteArray::number(payload.size()) + FieldSeparator
        + payload + CommandLineEnd;
}

} // namespace ModemProtocol
