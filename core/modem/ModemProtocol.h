#ifndef MODEMPROTOCOL_H
#define MODEMPROTOCOL_H

#include <QByteArray>
#include <QString>

#include <cstring>

// The one description of the bytes exchanged with a modem. Both sides use
// it: the driver to build what it sends and to recognise what it gets, and a
// stand-in modem to do the reverse.
namespace ModemProtocol {

// Byte stuffing of user data: every second "+" of a run is followed by an
// inserted "-", so user data never holds the escape.
constexpr char Plus = '+';
constexpr char Stuffing = '-';

// Index of the first "+" in data[from, end), or -1. Runs of "+" are common
// in stuffed data, so the byte at `from` is looked at before any search.
inline int indexOfPlus(const char* data, int from, int end)
{
    if (from >= end)
        return -1;
    if (data[from] == Plus)
        return from;
    const void* hit = std::memchr(data + from + 1, Plus, size_t(end - from - 1));
    return hit ? int(static_cast<const char*>(hit) - data) : -1;
}

// The escape itself, written without a line end after a guard time.
constexpr const char* Escape = "+++";

// Framing of an answer line: "+++" "A", any number of "T", name ":" length
// ":" payload, any number of carriage returns, one line feed.
constexpr char AnswerLetter = 'A';
constexpr char SkippedLetter = 'T';
constexpr char FieldSeparator = ':';
constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';

// Line ends of what the modem sends in command mode.
constexpr const char* CommandLineEnd = "\r\n";
constexpr const char* BareLineEnd = "\n";

// Command-mode answers the driver interprets itself.
constexpr const char* OkAnswer = "OK\r\n";
constexpr const char* WrongFormatAnswer = "ERROR WRONG FORMAT\r\n";

// Commands, sent as "AT" + command in command mode or as a back escape
// sequence in data mode.
constexpr const char* DataModeCommand = "O";
constexpr const char* ProbeCommand = "?AL";
constexpr const char* RestartCommand = "Z";
constexpr const char* DropDataAndCloseCommand = "Z1";
constexpr const char* DropDataCommand = "Z2";
constexpr const char* DropInstantMessagesCommand = "Z3";
constexpr const char* DropAllAndCloseCommand = "Z4";
constexpr const char* CloseAcousticLinkCommand = "H1";
constexpr const char* RemoteAddressCommand = "?AR";
constexpr const char* SetRemoteAddressCommand = "!AR";
constexpr const char* StoreSettingsCommand = "&W";
constexpr const char* ResetDropCounterCommand = "!ZD";
constexpr const char* UsblQuery = "?UP";
constexpr const char* UsblCompensatedQuery = "?UPX";
constexpr const char* StatusCommand = "?S";
constexpr const char* InstantMessageCommand = "*SENDIM";
constexpr const char* InstantMessageAck = "ack";
constexpr const char* PropagationTimeQuery = "?T";
constexpr const char* SoundSpeedQuery = "?CA";
// A parameter's name after this mark asks for its value, after the other sets it.
constexpr char QueryMark = '?';
constexpr char SettingMark = '!';

struct BackEscSeqCommand
{
    const char* command;
    const char* parameter;
};

// Sent once when data mode is first detected.
constexpr BackEscSeqCommand SetupSequence[] = {
    { "Z2", "" }, { "?AR", "" }, { "?ZL", "" }, { "?S", "" },
    { "?ZS", "" }, { "?ZE", "0" }, { "?CA", "" },
};

// Sent every second once the mode is known.
constexpr BackEscSeqCommand StatusPollSequence[] = {
    { "?S", "" }, { "?ZE", "" }, { "?X*", "" },
};

// Names of the answer lines the driver understands.
constexpr const char* LinkStatusAnswer = "?S";
constexpr const char* LocalAddressAnswer = "?AL";
constexpr const char* InstantMessageSentAnswer = "*SENDIM";
constexpr const char* BufferSizeAnswer = "?ZL";
constexpr const char* BytesSentAnswer = "?ZE";
constexpr const char* StreamNumberAnswer = "?ZS";
constexpr const char* ChannelReportAnswer = "?X";
constexpr const char* UsblAnswer = "?UP";
constexpr const char* UsblCompensatedAnswer = "?UPX";
constexpr const char* PropagationTimeAnswer = "?T";
constexpr const char* RemoteAddressAnswer = "?AR";
constexpr const char* RemoteAddressSettingAnswer = "!AR";
constexpr const char* SoundSpeedAnswer = "?CA";
// QRegExp: the optional anchor makes it match "ZD" and a digit anywhere.
constexpr const char* BytesDroppedNamePattern = "^?ZD\\d";

// Payload words.
constexpr const char* Ok = "OK";
// What a refused command is answered with, followed by the reason.
constexpr const char* Error = "ERROR";
constexpr const char* Online = "ONLINE";
constexpr const char* OnlineStable = "ONLINE STABLE";
constexpr const char* OnlinePattern = "ONLINE \\d";
constexpr const char* ChannelReportMarker = "RMS";
constexpr const char* IntegrityLevelKey = "LEVEL";
constexpr const char* RmsKey = "RMS";
constexpr const char* L2rBitrateKey = "L2RBITRATE";
constexpr const char* R2lBitrateKey = "R2LBITRATE";

// Notifications: answer lines with an empty name, told apart by these
// patterns (QRegExp), tried in this order.
constexpr const char* InstantMessagePattern
    = "^RECVIM,(\\d+),(\\d+),(\\d+),(ack|noack),(\\d+),([-0-9]+),(\\d+),(\\d+),([-0-9.]+),(.*)";
constexpr int InstantMessageTextCapture = 10;
constexpr const char* ShortInstantMessagePattern
    = "^RECVIM,(\\d+),(\\d+),(\\d+),(ack|noack),(\\d+),([-0-9]+),(\\d+),([-0-9.]+),(.*)";
constexpr int ShortInstantMessageTextCapture = 9;
// Both forms: length, then the address of the sending modem.
constexpr int InstantMessageSenderCapture = 2;
constexpr const char* RemoteAddressPattern = "^RADDR,(\\d+)$";
constexpr const char* DropCounterPattern = "^DROPCNT,(\\d+)$";

// "AT" + command, without the line end.
QByteArray commandLine(const QString& command);
// The command of a command line: the line without its leading "AT".
QString commandOf(const QByteArray& line);

// "+++AT" + command + parameter, without the line end.
QByteArray backEscSeq(const QString& command, const QString& parameter);
// What a back escape sequence line asks for: command + parameter.
QString backEscSeqCommandOf(const QByteArray& line);

// "+++AT*SENDIM," + length + "," + address + ",ack," + message.
QByteArray instantMessage(const QString& message, int address);
// The message carried by an instant message line; it may hold commas itself.
QString instantMessageTextOf(const QByteArray& line);

// "+++AT" + name + ":" + length + ":" + payload + carriage return + line feed.
QByteArray answerLine(const QByteArray& name, const QByteArray& payload);

} // namespace ModemProtocol

#endif
