#ifndef TRANSMITTER_H
#define TRANSMITTER_H

#include "PlusDestuffer.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <functional>

// The transmit buffer of one modem and the sending of its contents over the
// water at the bit rate. The buffer holds the data as the host stuffed it:
// free space and the sent counter count those bytes, as the host does.
class Transmitter : public QObject
{
    Q_OBJECT

public:
    // `canSend` says whether a peer is there to send to.
    Transmitter(int bitrate, std::function<bool()> canSend, QObject* parent);

    void setCapacity(int bytes);
    int freeSpace() const;
    // Queues what fits; returns the number of bytes that did not fit and
    // were dropped.
    int append(const QByteArray& stuffed);
    // Drops everything not yet sent.
    void clear();
    // Bytes sent over the water, as a 16-bit counter that wraps.
    quint16 sentCounter() const;
    // Starts sending if there is something to send and someone to send to.
    void start();
    // Milliseconds on the water for `bytes` bytes.
    int airtimeMs(int bytes) const;

signals:
    // User data (destuffed) that has just left.
    void sent(QByteArray data);

private slots:
    void packetDoneSlot();

private:
    const int bitrate;
    const std::function<bool()> canSend;
    QByteArray buffer;
    int capacity;
    int packetSize; // bytes of the packet on the water, 0 when idle
    quint16 counter;
    PlusDestuffer destuffer;
    QTimer packetTimer;
};

#endif
