/*
 * Splits incoming bytes on '\n' and keeps an unfinished line in pending across calls. Once pending
 * outgrows NmeaSentence::MaxLength, the overlong line is emitted cut short and skipping discards
 * the rest of it up to its '\n'.
 */
#include "NmeaLineBuffer.h"

#include "NmeaSentence.h"

QList<QByteArray> NmeaLineBuffer::append(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    int from = 0;
    while (from < bytes.size()) {
        const int end = bytes.indexOf('\n', from);
        const QByteArray piece = bytes.mid(from, end < 0 ? -1 : end - from);
        from = end < 0 ? bytes.size() : end + 1;
        if (!skipping)
            pending += piece;
        if (pending.size() > NmeaSentence::MaxLength) {
            // Only MaxLength + 1 bytes are kept, so a peer sending endless junk costs about one
            // sentence's worth of memory.
            lines << pending.left(NmeaSentence::MaxLength + 1);
            pending.clear();
            skipping = true;
        }
        if (end < 0)
            break;
        // Blank lines (a "\r\n\r\n" line end) are no sentence to drop.
        if (!skipping && !pending.trimmed().isEmpty())
            lines << pending;
        pending.clear();
        skipping = false;
    }
    return lines;
}

QList<QByteArray> NmeaLineBuffer::flush()
{
    // A '\n' ends whatever is pending, so a datagram's last line is emitted; if the line was being
    // skipped, this only clears the skipping flag.
    return append("\n");
}

void NmeaLineBuffer::clear()
{
    pending.clear();
    skipping = false;
}
