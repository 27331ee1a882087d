#ifndef MODEMLOG_H
#define MODEMLOG_H

#include <QLoggingCategory>

// The driver's messages: "oxa.modem" for what it does, "oxa.modem.trace" for the
// per-chunk and per-poll trace, off unless asked for.
Q_DECLARE_LOGGING_CATEGORY(lcModem)
Q_DECLARE_LOGGING_CATEGORY(lcModemTrace)

class QByteArray;
class QString;

// What a log line shows of text or bytes that the modem controls: the
// beginning and how much more there was. However long the modem's answers,
// each line stays short.
constexpr int LogExcerptSize = 256;
QString logExcerpt(const QString& text);
// The bytes in hexadecimal, quoted as QDebug quotes a byte array.
QString hexExcerpt(const QByteArray& bytes);

#endif
