/*
 * Checks a line's framing in order: length, leading '$', printable text, checksum, then address.
 * It returns an invalid sentence carrying the first reason found. Only a line that passes every
 * check gets its talker, type and fields. compose() builds the same framing for output, with the
 * same checksum.
 */
#include "NmeaSentence.h"

namespace {
bool isUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
} // namespace

QByteArray NmeaSentence::checksum(const QByteArray& body)
{
    quint8 sum = 0;
    for (char c : body)
        sum ^= quint8(c);
    // For example, a sum of 0x0A formats as "a", is upper-cased and is padded to "0A".
    return QByteArray::number(sum, 16).toUpper().rightJustified(2, '0');
}

QByteArray NmeaSentence::compose(const QByteArray& body)
{
    return '$' + body + '*' + checksum(body) + "\r\n";
}

NmeaSentence NmeaSentence::invalid(const QString& reason)
{
    NmeaSentence sentence;
    sentence.reasonText = reason;
    return sentence;
}

NmeaSentence NmeaSentence::parse(const QByteArray& line)
{
    QByteArray text = line;
    // Line ends are stripped first, so they count neither toward MaxLength nor as unprintable
    // characters.
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    if (text.size() > MaxLength)
        return invalid(QStringLiteral("line too long (%1 bytes)").arg(text.size()));
    if (text.isEmpty())
        return invalid(QStringLiteral("empty line"));
    if (text.at(0) != '$')
        return invalid(QStringLiteral("no \"$\" at the start"));
    for (char c : text) {
        // Printable ASCII only: anything else is line noise or binary data.
        if (c < 0x20 || c > 0x7e)
            return invalid(QStringLiteral("not printable text"));
    }
    // The last '*' is taken, so a '*' inside a field stays part of the checksummed body.
    const int star = text.lastIndexOf('*');
    if (star < 0)
        return invalid(QStringLiteral("no checksum (cut short?)"));
    const QByteArray given = text.mid(star + 1);
    if (given.size() != 2 || !isHexDigit(given.at(0)) || !isHexDigit(given.at(1)))
        return invalid(QStringLiteral("checksum not two hex digits"));
    // The body lies between '$' and '*', both excluded, and is exactly what the checksum covers.
    const QByteArray body = text.mid(1, star - 1);
    // Lower-case hex digits in the line are accepted, because they are upper-cased before the
    // comparison.
    if (given.toUpper() != checksum(body))
        return invalid(QStringLiteral("wrong checksum"));

    QList<QByteArray> parts = body.split(',');
    const QByteArray address = parts.takeFirst();
    if (address.size() != 5)
        return invalid(QStringLiteral("bad address field \"%1\"").arg(QString::fromLatin1(address)));
    // A talker is a letter and a letter or digit ("GP", "HE", "U1").
    const bool talkerOk = isUpper(address.at(0)) && (isUpper(address.at(1)) || isDigit(address.at(1)));
    // Tested before the talker, so a five-character proprietary address gets its own reason
    // whatever its second character.
    if (address.at(0) == 'P')
        return invalid(QStringLiteral("proprietary sentence \"%1\" not read").arg(QString::fromLatin1(address)));
    if (!talkerOk)
        return invalid(QStringLiteral("bad talker \"%1\"").arg(QString::fromLatin1(address.left(2))));
    for (int i = 2; i < 5; ++i) {
        if (!isUpper(address.at(i)))
            return invalid(QStringLiteral("bad sentence type \"%1\"").arg(QString::fromLatin1(address.mid(2))));
    }

    NmeaSentence sentence;
    sentence.talkerId = address.left(2);
    sentence.typeName = address.mid(2);
    sentence.fieldList = parts;
    return sentence;
}
