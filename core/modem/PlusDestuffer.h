#ifndef PLUSDESTUFFER_H
#define PLUSDESTUFFER_H

#include <QByteArray>

// Undoes the modem's byte stuffing of received user data: "++-" becomes
// "++", also when the chunks split it anywhere.
class PlusDestuffer
{
public:
    void append(const QByteArray& chunk);

    const QByteArray& bytes() const;
    bool isEmpty() const;
    // The bytes collected so far; afterwards the bytes are empty and the
    // stream goes on from where it stood.
    QByteArray takeBytes();
    void removeFirst(int count);

    // Empties the bytes; the stream goes on from where it stood.
    void clearBytes();
    // Starts a new stream.
    void clear();

private:
    QByteArray m_bytes;
    bool endsWithPlus = false;
    bool endsWithDoublePlus = false;
};

#endif
