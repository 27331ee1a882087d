/*
 * A modem on a loopback TCP port that keeps one input buffer and a data/command mode flag, and
 * parses each read by the mode it is in. In data mode it drops user bytes, switches to command
 * mode on a buffer holding exactly the escape, and records lines that begin with the escape and
 * "AT" as back escape sequences. In command mode it splits lines, records each command and answers
 * from the script, then from built-in defaults. The probe answer needs both probeReceived and
 * probeAnswered, so it goes out from whichever of dataModeInput or answerProbe sets the second
 * one.
 */
#include "ScriptedModem.h"

#include "ModemProtocol.h"

#include <QTcpSocket>

namespace {
// Data-mode lines starting with these bytes are taken as commands; anything else in data mode is
// user data.
const QByteArray BackEscSeqPrefix = QByteArray(ModemProtocol::Escape) + "AT";

// What an untouched modem answers to "?" + key.
const QMap<QString, QString> DefaultValues {
    { "L", "1" }, { "G", "1" }, { "C", "2" }, { "AR", "9" }, { "AL", "4" }, { "ZC", "7" },
    { "ZP", "300" }, { "RC", "12" }, { "RT", "4000" }, { "ZL", "2048" }, { "M", "0" }, { "ZI", "120" },
    { "ZH", "30" }, { "S", "ONLINE STABLE" }, { "ZD", "17" }, { "CA", "1480" },
};
} // namespace

ScriptedModem::ScriptedModem()
{
    // Port 0 lets the system pick a free port; address() reads back the one it chose.
    server.listen(QHostAddress::LocalHost, 0);
    connect(&server, &QTcpServer::newConnection, this, &ScriptedModem::newConnectionSlot);
}

QString ScriptedModem::address() const
{
    return QString("127.0.0.1:%1").arg(server.serverPort());
}

void ScriptedModem::answerProbe()
{
    probeAnswered = true;
    if (probeReceived)
        send(ModemProtocol::answerLine(ModemProtocol::ProbeCommand, "1"));
}

void ScriptedModem::dropHost()
{
    if (host)
        host->abort();
}

void ScriptedModem::newConnectionSlot()
{
    // Only the latest connection is kept; a later one replaces `host`.
    host = server.nextPendingConnection();
    connect(host, &QTcpSocket::readyRead, this, &ScriptedModem::readyReadSlot);
}

void ScriptedModem::readyReadSlot()
{
    // Bytes pile up across reads, because a line or the escape may arrive split over several
    // reads.
    input += host->readAll();
    if (commandMode)
        commandModeInput();
    else
        dataModeInput();
}

void ScriptedModem::dataModeInput()
{
    while (!input.isEmpty() && !commandMode) {
        // The escape counts only when it is the whole buffer, with nothing before or after it.
        if (input == ModemProtocol::Escape) {
            input.clear();
            commandMode = true;
            send(ModemProtocol::OkAnswer);
            return;
        }
        if (!input.startsWith(BackEscSeqPrefix)) {
            // User data, or the start of an escape still arriving.
            if (BackEscSeqPrefix.startsWith(input))
                return;
            input.remove(0, 1);
            continue;
        }
        const int end = input.indexOf('\n');
        if (end < 0)
            return;
        // The command is the text between the prefix and the newline, trimmed, so a trailing "\r"
        // goes too.
        const QString command = QString::fromLatin1(input.mid(BackEscSeqPrefix.size(), end - BackEscSeqPrefix.size())).trimmed();
        input.remove(0, end + 1);
        backEscSeqs << command;
        if (command == ModemProtocol::ProbeCommand) {
            probeReceived = true;
            if (probeAnswered)
                send(ModemProtocol::answerLine(ModemProtocol::ProbeCommand, "1"));
        }
    }
}

void ScriptedModem::commandModeInput()
{
    // The loop stops as soon as the data-mode command clears commandMode, so the bytes after it
    // are parsed as data.
    for (int end = input.indexOf('\n'); end >= 0 && commandMode; end = input.indexOf('\n')) {
        const QString line = QString::fromLatin1(input.left(end)).trimmed();
        input.remove(0, end + 1);
        // The first two characters, taken to be "AT", are cut off.
        const QString command = line.mid(2);
        if (command == ModemProtocol::DataModeCommand) {
            commandMode = false;
            dataModeInput();
            return;
        }
        commands << command;
        QByteArray answer;
        // Each scripted line gets the protocol's line end; an empty list builds an empty answer,
        // which send() skips.
        for (const QString& answerLine : answerTo(command))
            answer += answerLine.toLatin1() + ModemProtocol::CommandLineEnd;
        send(answer);
    }
}

QStringList ScriptedModem::answerTo(const QString& command) const
{
    // Script first, then defaults for "?" queries, then the two identity commands, then "OK" for
    // anything else.
    if (script.contains(command))
        return script.value(command);
    if (command.startsWith('?'))
        return { DefaultValues.value(command.mid(1), "ERROR UNKNOWN COMMAND") };
    if (command == "I")
        return { "T4R scripted" };
    if (command == "I1")
        return { "scripted modem for the tests" };
    return { "OK" };
}

void ScriptedModem::send(const QByteArray& bytes)
{
    if (host && !bytes.isEmpty())
        host->write(bytes);
}
