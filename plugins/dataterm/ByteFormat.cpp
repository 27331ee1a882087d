/*
 * Turns received bytes into text for the terminal, either as running text or as a hex dump, and
 * turns typed hex back into bytes. Both views show any byte outside 0x20..0x7e as a middle dot.
 * The text view also keeps LF and tab, and turns a lone CR into a line break.
 */
#include "ByteFormat.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
constexpr int BytesPerLine = 16;
const QChar Unprintable(0x00B7);

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool isPrintable(char byte)
{
    // char is signed on common platforms, so bytes from 0x80 up are negative and fail the first
    // test; where char is unsigned they fail the second.
    return byte >= 0x20 && byte < 0x7f;
}
} // namespace

QString ByteFormat::text(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (int i = 0; i < bytes.size(); ++i) {
        const char byte = bytes.at(i);
        // A CR followed by LF is dropped and the LF makes the break; a lone CR becomes LF.
        // "a\r\nb" and "a\rb" both give "a\nb".
        if (byte == '\r') {
            if (i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
                continue;
            text += QLatin1Char('\n');
        } else if (byte == '\n' || byte == '\t' || isPrintable(byte)) {
            text += QLatin1Char(byte);
        } else {
            text += Unprintable;
        }
    }
    return text;
}

QString ByteFormat::hexDump(const QByteArray& bytes)
{
    QStringList lines;
    for (int offset = 0; offset < bytes.size(); offset += BytesPerLine) {
        const QByteArray row = bytes.mid(offset, BytesPerLine);
        QString hex;
        QString printable;
        for (int i = 0; i < BytesPerLine; ++i) {
            // An extra blank splits the hex column after the eighth byte.
            if (i == BytesPerLine / 2)
                hex += QLatin1Char(' ');
            if (i < row.size()) {
                hex += QString::asprintf("%02x ", quint8(row.at(i)));
                printable += isPrintable(row.at(i)) ? QChar(QLatin1Char(row.at(i))) : Unprintable;
            } else {
                // A short last row is padded to full width, so its text column lines up with the
                // rows above.
                hex += QLatin1String("   ");
            }
        }
        lines << QString::asprintf("%04x  ", offset) + hex + QLatin1Char(' ') + printable;
    }
    return lines.join(QLatin1Char('\n'));
}

bool ByteFormat::parseHex(const QString& text, QByteArray& bytes)
{
    QByteArray digits;
    // Text with no words gives an empty array and true.
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        // Odd-length words are refused: "abc" fails, while "ab cd" and "abcd" both give two bytes.
        if (word.size() % 2 != 0)
            return false;
        for (const QChar c : word) {
            if (!isHexDigit(c))
                return false;
        }
        digits += word.toLatin1();
    }
    bytes = QByteArray::fromHex(digits);
    return true;
}
