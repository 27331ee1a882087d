#include "PlusDestuffer.h"

#include "ModemProtocol.h"

#include <cstring>

using ModemProtocol::Plus;
using ModemProtocol::Stuffing;

void PlusDestuffer::append(const QByteArray& chunk)
{
    if (chunk.isEmpty())
        return;
    const char* const data = chunk.constData();
    const int size = chunk.size();
    const bool previousPlus = m_endsWithPlus;
    const bool previousDoublePlus = m_endsWithDoublePlus;

    m_endsWithDoublePlus = size > 1 && data[size - 1] == Plus && data[size - 2] == Plus;
    m_endsWithPlus = !m_endsWithDoublePlus && data[size - 1] == Plus;

    m_bytes.reserve(m_bytes.size() + size);
    int from = 0;
    if (previousDoublePlus && data[0] == Stuffing) {
        from = 1; // the "-" of a pair that ended the previous chunk
    } else if (previousPlus && size > 1 && data[0] == Plus && data[1] == Stuffing) {
        m_bytes.append(Plus); // a pair split between the chunks
        from = 2;
    } else if (previousPlus && size == 1 && data[0] == Plus) {
        m_endsWithDoublePlus = true;
    }
    // Copy the spans between stuffed pairs in one go.
    int search = from;
    while (search < size - 2) {
        const void* hit = std::memchr(data + search, Plus, size - 2 - search);
        if (!hit)
            break;
        const int plus = static_cast<const char*>(hit) - data;
        if (data[plus + 1] != Plus) {
            search = plus + 2;
            continue;
        }
        if (data[plus + 2] != Stuffing) {
            search = plus + 1;
            continue;
        }
        m_bytes.append(data + from, plus + 2 - from);
        from = search = plus + 3;
    }
    m_bytes.append(data + from, size - from);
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
    m_endsWithPlus = false;
    m_endsWithDoublePlus = false;
}
