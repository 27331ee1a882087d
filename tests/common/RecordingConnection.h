#ifndef RECORDINGCONNECTION_H
#define RECORDINGCONNECTION_H

#include "AbstractConnection.h"

#include <QByteArray>
#include <QList>

#include <limits>

// A connection whose far end is the test itself: it records every write,
// takes at most `writeLimit` bytes per write (or fails them all), and
// delivers what the test feeds in as received data.
class RecordingConnection : public AbstractConnection
{
public:
    RecordingConnection()
        : AbstractConnection("recording")
    {
    }

    QList<QByteArray> writes; // what each write actually took
    qint64 writeLimit = std::numeric_limits<int>::max();
    bool failWrites = false;

    QByteArray allWritten() const
    {
        QByteArray all;
        for (const QByteArray& w : writes)
            all += w;
        return all;
    }

    void feed(const QByteArray& data)
    {
        inbox += data;
        readyReadSlot();
    }

    bool open() override
    {
        connectedSlot();
        return true;
    }
    void close() override { disconnectedSlot(); }
    qint64 writeNative(const QByteArray& data) override
    {
        if (failWrites)
            return -1;
        const QByteArray taken = data.left(int(qMin<qint64>(data.size(), writeLimit)));
        writes.append(taken);
        return taken.size();
    }
    QByteArray readAll() override
    {
        QByteArray data;
        data.swap(inbox);
        return data;
    }
    qint64 bytesAvailable() override { return inbox.size(); }
    bool waitForReadyRead(int) override { return !inbox.isEmpty(); }
    bool waitForConnected(int) override { return true; }

private:
    QByteArray inbox;
};

#endif
