/*
 * Sends the transmit buffer over the water at the bit rate, one packet at a time. start sizes a
 * packet from the front and waits its airtime on a precise single-shot timer. packetDoneSlot
 * removes it, counts it, destuffs it and starts the next. A nonzero packetSize marks a packet on
 * the water.
 */
#include "Transmitter.h"

#include <QtMath>

namespace {
// A packet carries about a tenth of a second of data, so a fast link is
// not slowed down by timer overhead and a slow one still reports progress.
constexpr int PacketsPerSecond = 10;
constexpr int MinPacketBytes = 16;
constexpr int MaxPacketBytes = 64 * 1024;
} // namespace

Transmitter::Transmitter(int bitrate, std::function<bool()> canSend, QObject* parent)
    : QObject(parent)
    , bitrate(bitrate)
    , canSend(std::move(canSend))
    , capacity(0)
    , packetSize(0)
    , counter(0)
{
    packetTimer.setSingleShot(true);
    packetTimer.setTimerType(Qt::PreciseTimer);
    connect(&packetTimer, &QTimer::timeout, this, &Transmitter::packetDoneSlot);
}

void Transmitter::setCapacity(int bytes)
{
    capacity = bytes;
}

int Transmitter::freeSpace() const
{
    return qMax(0, capacity - buffer.size());
}

int Transmitter::append(const QByteArray& stuffed)
{
    const int fits = qMin(stuffed.size(), freeSpace());
    buffer.append(stuffed.constData(), fits);
    start();
    return stuffed.size() - fits;
}

void Transmitter::clear()
{
    // Stopping the timer drops the packet on the water too, so it is never counted or sent.
    packetTimer.stop();
    packetSize = 0;
    buffer.clear();
    destuffer.clear();
}

quint16 Transmitter::sentCounter() const
{
    return counter;
}

void Transmitter::start()
{
    if (packetSize > 0 || buffer.isEmpty() || !canSend())
        return;
    // At 2000 bit/s a packet is 2000/8/10 = 25 bytes and takes 100 ms. The size is clamped to
    // 16..65536 bytes, then to what the buffer holds.
    packetSize = qBound(MinPacketBytes, bitrate / 8 / PacketsPerSecond, MaxPacketBytes);
    packetSize = qMin(packetSize, buffer.size());
    packetTimer.start(airtimeMs(packetSize));
}

int Transmitter::airtimeMs(int bytes) const
{
    // Rounded up: 25 bytes at 2000 bit/s take 100 ms, and 1 byte takes 4 ms.
    return int(qCeil(bytes * 8000.0 / bitrate));
}

void Transmitter::packetDoneSlot()
{
    const QByteArray packet = buffer.left(packetSize);
    buffer.remove(0, packetSize);
    packetSize = 0;
    // Wraps at 65536 bytes.
    counter = quint16(counter + packet.size());
    destuffer.append(packet);
    const QByteArray data = destuffer.takeBytes();
    // The next packet starts before listeners run. A packet whose destuffed bytes are still held
    // back emits nothing.
    start();
    if (!data.isEmpty())
        emit sent(data);
}
