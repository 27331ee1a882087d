/*
 * Inserts a "-" after every "++" pair of outgoing user data in m_bytes and keeps, in state,
 * whether the stuffed stream ends in an unpaired "+" or in a pair whose "-" is still owed. After a
 * partial write, fitTo() and keepFirst() trim m_bytes by replaying it with cutAfter() from
 * startState, the state at which the current bytes began, so the next append continues exactly
 * where the kept bytes stop. clearBytes() moves startState up to the current state; clear() resets
 * both.
 */
#include "PlusStuffer.h"

#include "ModemProtocol.h"

#include <cstring>

using ModemProtocol::indexOfPlus;
using ModemProtocol::Plus;
using ModemProtocol::Stuffing;

void PlusStuffer::append(const QByteArray& chunk)
{
    // An empty chunk must not forget an unpaired "+" at the end of the stream.
    if (chunk.isEmpty())
        return;
    const char* const data = chunk.constData();
    const int size = chunk.size();
    const int oldSize = m_bytes.size();
    // At most one "-" per two bytes, and one in front.
    m_bytes.resize(oldSize + size + size / 2 + 2);
    char* const begin = m_bytes.data();
    char* out = begin + oldSize;

    int from = 0;
    // A pair was cut before its "-" by keepFirst(), so the "-" goes out first.
    if (state.owesStuffing) {
        *out++ = Stuffing;
    } else if (state.endsWithPlus && data[0] == Plus) {
        *out++ = Plus;
        *out++ = Stuffing;
        // The leading "+" completes a pair with the previous chunk's last "+", so it goes out as
        // "+-" and the scan starts after it.
        from = 1;
    }
    // Copy the spans between pairs in one go; random data rarely holds one.
    int plus = indexOfPlus(data, from, size - 1);
    while (plus >= 0) {
        // data[plus + 1] is not "+", so neither byte can start a pair.
        if (data[plus + 1] != Plus) {
            plus = indexOfPlus(data, plus + 2, size - 1);
            continue;
        }
        // Worked: "a++b" copies "a", writes "++-", then resumes at "b", giving "a++-b".
        std::memcpy(out, data + from, size_t(plus - from));
        out += plus - from;
        *out++ = Plus;
        *out++ = Plus;
        *out++ = Stuffing;
        from = plus + 2;
        plus = indexOfPlus(data, from, size - 1);
    }
    std::memcpy(out, data + from, size_t(size - from));
    out += size - from;
    state.owesStuffing = false;
    // Decides whether the next chunk's first "+" pairs with this one; after a written pair out[-1]
    // is "-" and nothing is pending.
    state.endsWithPlus = out[-1] == Plus;
    m_bytes.resize(int(out - begin));
}

const QByteArray& PlusStuffer::bytes() const
{
    return m_bytes;
}

bool PlusStuffer::endsWithPlus() const
{
    return state.endsWithPlus;
}

int PlusStuffer::fitTo(int maxBytes)
{
    // A negative limit keeps nothing, and a limit above the size keeps everything.
    int count = qBound(0, maxBytes, m_bytes.size());
    Cut cut = cutAfter(count);
    // Worked: "a++-" with maxBytes 3 would end after the second "+"; it keeps "a+" instead,
    // reports 2 user bytes, and leaves an unpaired "+" ending the stream.
    if (cut.state.owesStuffing && count > 0) {
        // The pair's "-" does not fit: its second "+" waits as well.
        --count;
        --cut.userBytes;
        cut.state = StreamState { true, false };
    }
    keep(count, cut);
    return cut.userBytes;
}

int PlusStuffer::keepFirst(int count)
{
    // Unlike fitTo(), a cut right after a pair keeps owesStuffing, so the next append begins with
    // the "-".
    count = qBound(0, count, m_bytes.size());
    const Cut cut = cutAfter(count);
    keep(count, cut);
    return cut.userBytes;
}

void PlusStuffer::clearBytes()
{
    m_bytes.resize(0);
    // The next cutAfter() replays from the state at which the remaining bytes begin.
    startState = state;
}

void PlusStuffer::clear()
{
    m_bytes.clear();
    state = StreamState();
    startState = StreamState();
}

PlusStuffer::Cut PlusStuffer::cutAfter(int count) const
{
    // Replays the stuffed bytes: a byte that pays an owed "-" is no user byte, and a "+" after an
    // unpaired "+" forms a pair that owes the next byte. Worked: "++-" from a fresh state gives 2
    // user bytes and no pending state.
    Cut cut { startState, 0 };
    const char* const data = m_bytes.constData();
    for (int i = 0; i < count; ++i) {
        if (cut.state.owesStuffing) {
            cut.state.owesStuffing = false;
            continue;
        }
        ++cut.userBytes;
        const bool pairs = data[i] == Plus && cut.state.endsWithPlus;
        cut.state.endsWithPlus = data[i] == Plus && !pairs;
        cut.state.owesStuffing = pairs;
    }
    return cut;
}

void PlusStuffer::keep(int count, const Cut& cut)
{
    // Drops the bytes after the cut and makes the replayed state the one the next append continues
    // from.
    m_bytes.truncate(count);
    state = cut.state;
}
