/*
 * Answers a simulated modem's commands on behalf of one SimNode. Data-mode commands come as back
 * escape sequences and get one named answer; command-mode lines must start with the command prefix
 * and get a list of lines. Both use parse to split a command into an optional '?' or '!' kind, an
 * upper-case key and the rest as the argument. answer then tries the node's actions, queries and
 * settings, in that order.
 */
#include "CommandInterpreter.h"

#include "InstantMessage.h"
#include "ModemProtocol.h"
#include "SimNode.h"

namespace {
const QChar Query('?');
const QChar Setting('!');
// The text ModemProtocol puts before an empty command, so a line must begin as the driver frames
// its commands.
const QString CommandPrefix = QString::fromLatin1(ModemProtocol::commandLine(QString()));
const QString Identification("I");
const QString ExtendedIdentification("I1");
const QString Listing("&V");
const QString UnknownCommand("ERROR UNKNOWN COMMAND");
const QString OutOfRange("ERROR OUT OF RANGE");
const QString ChannelReportKey("X");

QString wrongFormat()
{
    return QString::fromLatin1(ModemProtocol::WrongFormatAnswer).trimmed();
}
} // namespace

CommandInterpreter::CommandInterpreter(SimNode& node)
    : node(node)
{
}

bool CommandInterpreter::dataModeAnswer(const QString& command, Answer& result)
{
    if (InstantMessage::isInstantMessage(command)) {
        result.name = ModemProtocol::InstantMessageSentAnswer;
        result.payload = node.sendInstantMessage(command);
        // An empty payload means the node did not take the message, reported by returning false.
        return !result.payload.isEmpty();
    }
    const Parsed parsed = parse(command);
    // Answers are named after the command without its argument, so that no
    // answer looks like a drop count by accident; "?X*" is answered as "?X".
    result.name = parsed.kind.isNull() ? command.toLatin1() : (parsed.kind + parsed.key).toLatin1();
    result.payload = answer(command, parsed).toLatin1();
    return true;
}

QStringList CommandInterpreter::commandModeAnswer(const QString& line)
{
    if (!line.startsWith(CommandPrefix))
        return { wrongFormat() };
    const QString command = line.mid(CommandPrefix.size());
    if (command.isEmpty())
        return { ModemProtocol::Ok };
    if (command == Identification)
        return { "T4R-SIM 1.0" };
    if (command == ExtendedIdentification)
        return { QString("T4R-SIM node %1, simulated modem, no hardware").arg(node.index() + 1) };
    if (command == Listing)
        return listing() << ModemProtocol::Ok;
    if (InstantMessage::isInstantMessage(command))
        return { UnknownCommand };
    return { answer(command, parse(command)) };
}

CommandInterpreter::Parsed CommandInterpreter::parse(const QString& command)
{
    Parsed parsed;
    int start = 0;
    if (command.startsWith(Query) || command.startsWith(Setting)) {
        parsed.kind = command.at(0);
        start = 1;
    }
    int end = start;
    // The key ends at the first character that is not upper case: "?ZZ12" gives the key "ZZ" and
    // the argument "12", and "!5" gives an empty key.
    while (end < command.size() && command.at(end).isUpper())
        ++end;
    parsed.key = command.mid(start, end - start);
    parsed.argument = command.mid(end);
    return parsed;
}

QString CommandInterpreter::answer(const QString& command, const Parsed& parsed)
{
    // An action matching the whole command takes precedence over query and setting handling.
    if (node.runAction(command))
        return ModemProtocol::Ok;
    if (parsed.kind == Query) {
        const QString value = node.query(parsed.key);
        return value.isNull() ? UnknownCommand : value;
    }
    if (parsed.kind == Setting) {
        switch (node.setParameter(parsed.key, parsed.argument)) {
        case ModemSettings::Accepted:
            return ModemProtocol::Ok;
        case ModemSettings::OutOfRange:
            return OutOfRange;
        case ModemSettings::WrongFormat:
            return wrongFormat();
        // An unknown key ends in the same answer as an unknown command.
        case ModemSettings::UnknownKey:
            break;
        }
    }
    return UnknownCommand;
}

QStringList CommandInterpreter::listing() const
{
    QStringList lines;
    for (const QString& key : node.settings().keys())
        lines << key + "=" + node.settings().value(key);
    return lines;
}
