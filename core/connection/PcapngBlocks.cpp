#include "PcapngBlocks.h"

#include <QtEndian>

namespace {

enum : quint32 {
    sectionType = 0x0A0D0D0A,
    interfaceType = 1,
    enhancedPacketType = 6,
    byteOrderMagic = 0x1A2B3C4D
};

enum : quint16 {
    optEnd = 0,
    optComment = 1,
    optName = 2,           // if_name
    optDescription = 3,    // if_description
    optApplication = 4,    // shb_userappl
    optFlags = 2,          // epb_flags
    optTimeResolution = 9  // if_tsresol
};

// Direction bits of epb_flags.
enum : quint32 { flagInbound = 1, flagOutbound = 2 };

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
    while (out.size() % 4)
        out.append('\0');
}

void putOption(QByteArray& out, quint16 code, const QByteArray& value)
{
    put16(out, code);
    put16(out, quint16(value.size()));
    out.append(value);
    pad(out);
}

void putEnd(QByteArray& options)
{
    put16(options, optEnd);
    put16(options, 0);
}

// Type, total length, body, total length again.
QByteArray block(quint32 type, const QByteArray& body)
{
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
    put32(body, quint32(quint64(timeUs) >> 32));
    put32(body, quint32(quint64(timeUs)));
    put32(body, quint32(bytes.size()));
    put32(body, quint32(bytes.size()));
    body.append(bytes);
    pad(body);
    body.append(options);
    return block(enhancedPacketType, body);
}

} // namespace

QString PcapngBlocks::formatComment(int version)
{
    return QStringLiteral("oxadesk recording %1").arg(version);
}

QByteArray PcapngBlocks::sectionHeader(const QString& application)
{
    QByteArray body;
    put32(body, byteOrderMagic);
    put16(body, 1); // major version
    put16(body, 0); // minor version
    put32(body, 0xFFFFFFFF); // section length unknown: we write as we go
    put32(body, 0xFFFFFFFF);
    putOption(body, optApplication, text(application));
    putOption(body, optComment, text(formatComment()));
    putEnd(body);
    return block(sectionType, body);
}

QByteArray PcapngBlocks::interfaceBlock(const QString& name, const QString& description)
{
    QByteArray body;
    put16(body, linkType);
    put16(body, 0);
    put32(body, 0); // no snapshot length: every byte is kept
    putOption(body, optName, text(name));
    putOption(body, optDescription, text(description));
    putOption(body, optTimeResolution, QByteArray(1, 6));
    putEnd(body);
    return block(interfaceType, body);
}

QByteArray PcapngBlocks::packetBlocks(qint64 timeUs, Direction direction, const QByteArray& bytes)
{
    QByteArray options;
    put16(options, optFlags);
    put16(options, 4);
    put32(options, direction == Direction::Received ? flagInbound : flagOutbound);
    putEnd(options);

    QByteArray out;
    for (int at = 0; at < bytes.size(); at += maxChunk)
        out.append(packet(timeUs, bytes.mid(at, maxChunk), options));
    return out;
}

QByteArray PcapngBlocks::eventBlock(qint64 timeUs, const QString& text)
{
    QByteArray options;
    putOption(options, optComment, ::text(text));
    putEnd(options);
    return packet(timeUs, QByteArray(), options);
}
