/*
 * Checks and reads a host's instant-message command, and builds the notification the receiving
 * host gets. parse() confirms the command prefix, splits only the four header fields and treats
 * everything after the fourth comma as the text. received() then formats the notification header
 * from the stored message and the reception figures, and appends the text.
 */
#include "InstantMessage.h"

#include "ModemProtocol.h"

#include <QStringList>

namespace {
constexpr char Separator = ',';
constexpr int HeaderFields = 4; // "*SENDIM", length, address, ack
const QString NoAck("noack");
} // namespace

bool InstantMessage::isInstantMessage(const QString& command)
{
    // The comma after the command name stops a longer command that starts with the same letters
    // from matching.
    return command.startsWith(QString(ModemProtocol::InstantMessageCommand) + Separator);
}

bool InstantMessage::parse(const QString& command, InstantMessage& message)
{
    if (!isInstantMessage(command))
        return false;
    // The text may hold commas itself: only the header is split.
    const QStringList header = command.section(Separator, 0, HeaderFields - 1).split(Separator);
    if (header.size() != HeaderFields)
        return false;
    // Example: "*SENDIM,5,2,noack,hi,yo" gives the text "hi,yo", 5 characters, which matches the
    // declared 5, with address 2 and no ack.
    const QString text = command.section(Separator, HeaderFields);
    bool lengthOk = false;
    bool addressOk = false;
    const int length = header.at(1).toInt(&lengthOk);
    message.address = header.at(2).toInt(&addressOk);
    const QString flag = header.at(3);
    message.ack = flag == ModemProtocol::InstantMessageAck;
    message.text = text;
    // The message is filled in even when false is returned. The flag must be exactly the ack word
    // or "noack".
    return lengthOk && addressOk && length == text.size() && (message.ack || flag == NoAck);
}

QByteArray InstantMessage::received(int from, int to, int durationUs, int rssi, int integrity,
                                    int propagationUs, double velocity) const
{
    // The length field is counted again from the text. Velocity has two decimals, and a trailing
    // comma comes before the raw text.
    return QString("RECVIM,%1,%2,%3,%4,%5,%6,%7,%8,%9,")
               .arg(text.size())
               .arg(from)
               .arg(to)
               .arg(ack ? QString(ModemProtocol::InstantMessageAck) : NoAck)
               .arg(durationUs)
               .arg(rssi)
               .arg(integrity)
               .arg(propagationUs)
               .arg(velocity, 0, 'f', 2)
               .toLatin1()
        + text.toLatin1();
}
