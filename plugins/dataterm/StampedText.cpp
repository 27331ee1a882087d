/*
 * Turns chunks of received bytes into text that carries on from what earlier calls returned, so
 * the caller can append each result as it comes; sent lines can be put among them at any point.
 * The state kept between calls is whether a line is open, its length in the current block, and
 * whether the last chunk ended in a CR. Call restart() whenever the text it continued is thrown
 * away.
 */
#include "StampedText.h"

#include "ByteFormat.h"

#include <QStringList>

namespace {
const QString SentMark = QStringLiteral("> ");
}

StampedText::StampedText()
    : lineStart(true)
    , blockLength(0)
    , afterCr(false)
    , showStamps(true)
{
}

void StampedText::setStamps(bool on)
{
    showStamps = on;
}

bool StampedText::stamps() const
{
    return showStamps;
}

QString StampedText::received(const QByteArray& bytes, const QDateTime& time)
{
    if (bytes.isEmpty())
        return {};
    // A CR ending one chunk and an LF starting the next count as one line end: after "ab\r", the
    // chunk "\ncd" converts only "cd".
    const bool lfEndsLastLine = afterCr && bytes.startsWith('\n');
    afterCr = bytes.endsWith('\r');
    const QString text = ByteFormat::text(lfEndsLastLine ? bytes.mid(1) : bytes);
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            out += c;
            lineStart = true;
            blockLength = 0;
            continue;
        }
        if (lineStart) {
            out += stamp(time);
            lineStart = false;
        } else if (blockLength >= MaxBlockLength) {
            out += QLatin1Char('\n');
            blockLength = 0;
        }
        out += c;
        ++blockLength;
    }
    return out;
}

QString StampedText::sent(const QByteArray& bytes, const QDateTime& time)
{
    // A received line still open is closed first, so the sent text never joins it.
    QString out = lineStart ? QString() : QStringLiteral("\n");
    QString text = ByteFormat::text(bytes);
    // The line end the user chose is what makes it a line; it shows as such.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        out += stamp(time) + SentMark + line + QLatin1Char('\n');
    // The next received byte starts a new line with its own stamp.
    lineStart = true;
    blockLength = 0;
    return out;
}

void StampedText::restart()
{
    lineStart = true;
    blockLength = 0;
    afterCr = false;
}

QString StampedText::stamp(const QDateTime& time) const
{
    return showStamps ? time.toString(QStringLiteral("hh:mm:ss.zzz")) + QLatin1String("  ") : QString();
}
