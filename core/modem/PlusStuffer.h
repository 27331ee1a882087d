#ifndef PLUSSTUFFER_H
#define PLUSSTUFFER_H

#include <QByteArray>

// Stuffs user data for data mode: every second "+" of a run gets a "-" after
// it, so the modem never sees the escape in user data. Successive appends
// are stuffed as one continuous stream.
class PlusStuffer
{
public:
    void append(const QByteArray& chunk);

    const QByteArray& bytes() const;
    bool endsWithPlus() const;

    // Keeps the longest beginning of the stuffed bytes that fits into
    // `maxBytes` and still carries every "-" its "+" pairs need; returns the
    // number of user bytes kept.
    int fitTo(int maxBytes);

    // Keeps only the first `count` stuffed bytes, as after a write that took
    // no more; the stream then continues right after them, with a "-" first
    // when the cut fell between a pair and its "-". Returns the number of
    // user bytes kept.
    int keepFirst(int count);

    // Empties the bytes; the stream goes on from where it stood.
    void clearBytes();
    // Starts a new stream.
    void clear();

private:
    struct StreamState
    {
        bool endsWithPlus = false; // an unpaired "+" ends the stream
        bool owesStuffing = false; // a pair ends the stream, its "-" not yet sent
    };
    struct Cut
    {
        StreamState state;
        int userBytes = 0;
    };
    // The stream state and the user bytes after the first `count` bytes.
    Cut cutAfter(int count) const;
    void keep(int count, const Cut& cut);

    QByteArray m_bytes;
    StreamState state;
    StreamState startState; // the state when m_bytes was last empty
};

#endif
