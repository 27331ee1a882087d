#ifndef NMEALINEBUFFER_H
#define NMEALINEBUFFER_H

#include <QByteArray>
#include <QList>

// Cuts a byte stream into lines. A line that grows past any sentence's length
// is handed on cut short (so it is dropped, and counted, as too long) and the
// rest of it is skipped up to its line end: a peer sending endless junk
// costs no more memory than one sentence.
class NmeaLineBuffer
{
public:
    // The lines completed by these bytes, without their line ends.
    QList<QByteArray> append(const QByteArray& bytes);
    // The unfinished line, if any, as a whole one: a datagram's end ends its line.
    QList<QByteArray> flush();
    void clear();

private:
    QByteArray pending;
    bool skipping = false;
};

#endif
