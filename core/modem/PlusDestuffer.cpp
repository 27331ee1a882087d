/*
 * Removes the "-" that follows each "++" pair in received chunks and collects the result in
 * m_bytes, which callers read with bytes(), takeBytes() or removeFirst(). append() keeps two flags
 * about how the last chunk ended, so a pair split across appends still loses its "-". takeBytes()
 * and clearBytes() leave those flags as they are, and clear() resets them.
 */
#include "PlusDestuffer.h"

#include "ModemProtocol.h"

#include <cstring>

using ModemProtocol::indexOfPlus;
using ModemProtocol::Plus;
using ModemProtocol::Stuffing;

void PlusDestuffer::append(const QByteArray& chunk)
{
    if (chunk.isEmpty())
        return;
    const char* const data = chunk.constData();
    const int size = chunk.size();
    const bool previousPlus = endsWithPlus;
    const bool previousDoublePlus = endsWithDoublePlus;

    // A trailing "++" waits for its "-" in the next chunk, while a single trailing "+" may still
    // pair with a leading "+" there.
    endsWithDoublePlus = size > 1 && data[size - 1] == Plus && data[size - 2] == Plus;
    endsWithPlus = !endsWithDoublePlus && data[size - 1] == Plus;

    const int oldSize = m_bytes.size();
    m_bytes.resize(oldSize + size);
    char* const begin = m_bytes.data();
    char* out = begin + oldSize;
    int from = 0;
    if (previousDoublePlus && data[0] == Stuffing) {
        from = 1; // the "-" of a pair that ended the previous chunk
    } else if (previousPlus && size > 1 && data[0] == Plus && data[1] == Stuffing) {
        *out++ = Plus; // a pair split between the chunks
        from = 2;
    } else if (previousPlus && size == 1 && data[0] == Plus) {
        // The one-byte chunk completes a pair with the previous chunk's last "+", so a "-" that
        // leads the next chunk is dropped.
        endsWithDoublePlus = true;
    }
    // Copy the spans between stuffed pairs in one go.
    int plus = indexOfPlus(data, from, size - 2);
    while (plus >= 0) {
        // data[plus + 1] is not "+", so no pair can start at either byte and the search moves two
        // on.
        if (data[plus + 1] != Plus) {
            plus = indexOfPlus(data, plus + 2, size - 2);
            continue;
        }
        // A "++" without "-" may hide a pair one byte later: in "+++-" the search resumes at 1,
        // finds the pair there, copies "+++" and drops the "-".
        if (data[plus + 2] != Stuffing) {
            plus = indexOfPlus(data, plus + 1, size - 2);
            continue;
        }
        // Copies everything up to and including the pair, leaving out its "-"; the search limit of
        // size - 2 keeps plus + 2 inside the chunk.
        std::memcpy(out, data + from, size_t(plus + 2 - from));
        out += plus + 2 - from;
        from = plus + 3;
        plus = indexOfPlus(data, from, size - 2);
    }
    std::memcpy(out, data + from, size_t(size - from));
    out += size - from;
    // The buffer was grown by the whole chunk, since destuffing only removes bytes, so it is
    // shrunk to what was written.
    m_bytes.resize(int(out - begin));
}

const QByteArray& PlusDestuffer::bytes() const
{
    return m_bytes;
}

bool PlusDestuffer::isEmpty() const
{
    return m_bytes.isEmpty();
}

QByteArray PlusDestuffer::takeBytes()
{
    QByteArray taken = m_bytes;
    m_bytes.resize(0);
    return taken;
}

void PlusDestuffer::removeFirst(int count)
{
    m_bytes.remove(0, count);
}

void PlusDestuffer::clearBytes()
{
    m_bytes.resize(0);
}

void PlusDestuffer::clear()
{
    m_bytes.clear();
    endsWithPlus = false;
    endsWithDoublePlus = false;
}
