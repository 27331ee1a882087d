/*
 * Encodes pcapng blocks as little-endian bytes. Each block is framed as type, total length, body,
 * and total length again, either by block() or written in place. Options are a code, a length and
 * a value padded to four bytes, closed by an end option. A recording starts with sectionHeader()
 * and then interfaceBlock(). Packets from appendPacketBlocks() and events from eventBlock()
 * follow, and each of them refers to interface 0.
 */
#include "PcapngBlocks.h"

#include <QtEndian>

namespace {

void put16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void pad(QByteArray& out)
{
    // Padding is measured on the whole buffer, so it aligns the value only while the buffer was
    // 4-aligned before the option; every body here starts at 0 with 4-byte fields.
    while (out.size() % 4)
        out.append('\0');
}

void putOption(QByteArray& out, quint16 code, const QByteArray& value)
{
    put16(out, code);
    // text() keeps this within 16 bits.
    put16(out, quint16(value.size()));
    out.append(value);
    pad(out);
}

void putEnd(QByteArray& options)
{
    put16(options, PcapngBlocks::EndOption);
    put16(options, 0);
}

// Type, total length, body, total length again.
QByteArray block(quint32 type, const QByteArray& body)
{
    // The 12 bytes are the type and the two lengths: a 28-byte body makes a 40-byte block.
    const quint32 length = quint32(body.size()) + 12;
    QByteArray out;
    out.reserve(int(length));
    put32(out, type);
    put32(out, length);
    out.append(body);
    put32(out, length);
    return out;
}

// Options longer than an option length can say are cut, not left to wrap.
QByteArray text(const QString& value)
{
    return value.toUtf8().left(0xFFFF);
}

QByteArray packet(qint64 timeUs, const QByteArray& bytes, const QByteArray& options)
{
    QByteArray body;
    put32(body, 0); // the one interface
    // The 64-bit microsecond stamp is split into its high and low 32-bit halves.
    put32(body, quint32(quint64(timeUs) >> 32));
    put32(body, quint32(quint64(timeUs)));
    // The captured and the original length are the same: nothing is cut.
    put32(body, quint32(bytes.size()));
    put32(body, quint32(bytes.size()));
    body.append(bytes);
    pad(body);
    body.append(options);
    return block(PcapngBlocks::PacketBlock, body);
}

QString formatPrefix()
{
    return QStringLiteral("oxadesk recording ");
}

} // namespace

QString PcapngBlocks::formatComment(int version)
{
    return formatPrefix() + QString::number(version);
}

int PcapngBlocks::formatVersionOf(const QString& comment)
{
    if (!comment.startsWith(formatPrefix()))
        return 0;
    bool isNumber = false;
    // "oxadesk recording 3" gives 3; a non-number, 0 or a negative number after the prefix gives
    // 0.
    const int version = comment.mid(formatPrefix().size()).toInt(&isNumber);
    return isNumber && version > 0 ? version : 0;
}

QByteArray PcapngBlocks::sectionHeader(const QString& application)
{
    QByteArray body;
    put32(body, PcapngBlocks::byteOrderMagic);
    put16(body, 1); // major version
    put16(body, 0); // minor version
    // Both 32-bit halves all ones make the 64-bit section length -1, meaning not given.
    put32(body, 0xFFFFFFFF); // section length unknown: we write as we go
    put32(body, 0xFFFFFFFF);
    putOption(body, PcapngBlocks::ApplicationOption, text(application));
    putOption(body, PcapngBlocks::CommentOption, text(formatComment()));
    putEnd(body);
    return block(PcapngBlocks::SectionBlock, body);
}

QByteArray PcapngBlocks::interfaceBlock(const QString& name, const QString& description)
{
    QByteArray body;
    put16(body, linkType);
    // Reserved field.
    put16(body, 0);
    put32(body, 0); // no snapshot length: every byte is kept
    putOption(body, PcapngBlocks::NameOption, text(name));
    putOption(body, PcapngBlocks::DescriptionOption, text(description));
    // A value of 6 means units of 10^-6 s, matching the microsecond stamps.
    putOption(body, PcapngBlocks::TimeResolutionOption, QByteArray(1, 6));
    putEnd(body);
    return block(PcapngBlocks::InterfaceBlock, body);
}

namespace {
// Type, length, interface, time, two lengths, the flags and end options, length.
constexpr int packetFixedBytes = 44;
}

QByteArray PcapngBlocks::packetBlocks(qint64 timeUs, Direction direction, const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(packetBlocksSize(bytes.size()));
    appendPacketBlocks(out, timeUs, direction, bytes);
    return out;
}

int PcapngBlocks::packetBlocksSize(int bytes)
{
    const int whole = bytes / maxChunk;
    const int rest = bytes % maxChunk;
    // Each block is 44 bytes plus its data rounded up to four. For 70000 bytes, one full chunk
    // gives 44 + 65536 and the rest of 4465 gives 44 + 4468, 70092 in all; 0 bytes gives 0.
    return whole * (packetFixedBytes + ((maxChunk + 3) & ~3)) + (rest ? packetFixedBytes + ((rest + 3) & ~3) : 0);
}

// Written in place: this runs for every chunk of a recorded link, on the
// link's own thread.
void PcapngBlocks::appendPacketBlocks(QByteArray& out, qint64 timeUs, Direction direction, const QByteArray& bytes)
{
    const quint32 flags = direction == Direction::Received ? PcapngBlocks::InboundFlag : PcapngBlocks::OutboundFlag;
    // An empty array writes no block.
    for (int at = 0; at < bytes.size(); at += maxChunk) {
        const int size = qMin(maxChunk, bytes.size() - at);
        const int padded = (size + 3) & ~3;
        const quint32 length = quint32(packetFixedBytes + padded);
        put32(out, PcapngBlocks::PacketBlock);
        put32(out, length);
        put32(out, 0); // the one interface
        put32(out, quint32(quint64(timeUs) >> 32));
        put32(out, quint32(quint64(timeUs)));
        put32(out, quint32(size));
        put32(out, quint32(size));
        out.append(bytes.constData() + at, size);
        // Zero padding up to the four-byte boundary that length already counts.
        out.append(padded - size, '\0');
        put16(out, PcapngBlocks::FlagsOption);
        put16(out, 4);
        // Received bytes are marked inbound and sent bytes outbound.
        put32(out, flags);
        putEnd(out);
        put32(out, length);
    }
}

QByteArray PcapngBlocks::eventBlock(qint64 timeUs, const QString& text)
{
    QByteArray options;
    putOption(options, PcapngBlocks::CommentOption, ::text(text));
    putEnd(options);
    // No flags option, so the event has no direction; its size is not what packetBlocksSize()
    // gives for 0 bytes.
    return packet(timeUs, QByteArray(), options);
}
