/*
 * Reads a pcapng link recording block by block, checking each block's length against sane limits
 * and against what is left of the file before reading it. open() resets all state, checks the
 * leading magic, reads the section header and steps through blocks up to the first interface
 * block. next() then walks sections, interfaces and enhanced packet blocks, and returns only
 * packets on interface 0 that carry a direction, or carry no bytes and no direction. The byte
 * order, interface count and time resolution live in m_layout, which every field read consults;
 * keepLayout() saves it by file offset so seek() can restore it.
 */
#include "PcapngReader.h"

#include "PcapngBlocks.h"

#include <QHash>
#include <QRegularExpression>
#include <QtEndian>

#include <cmath>

namespace {

enum : quint32 {
    sectionType = 0x0A0D0D0A, // the same bytes in either byte order
    interfaceType = 1,
    enhancedPacketType = 6,
    byteOrderMagic = 0x1A2B3C4D,
    swappedByteOrderMagic = 0x4D3C2B1A
};

// Codes are looked up per block type, so optName and optFlags share code 2 without clashing: the
// first is read only from interface blocks, the second only from packet blocks.
enum : quint16 {
    optEnd = 0,
    optComment = 1,
    optName = 2,
    optDescription = 3,
    optApplication = 4,
    optFlags = 2,
    optTimeResolution = 9
};

constexpr int packetFixed = 20; // interface, time high and low, captured and original length
constexpr int sectionFixed = 16; // byte-order magic, version, section length

bool knownByteOrder(quint32 magic)
{
    return magic == byteOrderMagic || magic == swappedByteOrderMagic;
}

// In 64 bits: a length near 4 GiB must not wrap to a small or negative one.
qint64 padded(quint32 length)
{
    // Rounds up to a multiple of four, the alignment of bodies and option values: 5 gives 8, 8
    // stays 8, 0xFFFFFFFF gives 0x100000000.
    return (qint64(length) + 3) & ~qint64(3);
}

} // namespace

PcapngReader::PcapngReader(const QString& path)
    : m_file(path)
{
}

PcapngReader::Status PcapngReader::open()
{
    // All reader state is reset first, so open() can run again on the same reader and an earlier
    // failed attempt leaves nothing behind.
    m_open = false;
    m_layout = Layout();
    m_layouts.clear();
    m_status = Status::Ok;
    m_warning = Status::Ok;
    m_errorText.clear();
    if (!m_file.isOpen() && !m_file.open(QIODevice::ReadOnly))
        return fail(Status::CannotOpen, QStringLiteral("Cannot open %1: %2").arg(m_file.fileName(), m_file.errorString()));
    m_file.seek(0);
    if (m_file.size() == 0)
        return fail(Status::NotPcapng, QStringLiteral("%1 is empty, not a recording").arg(m_file.fileName()));
    // peek() leaves the position at 0 so readBlockHeader reads these bytes again; a file of 4 to
    // 11 bytes passes both checks and is reported there as truncated.
    const QByteArray head = m_file.peek(12);
    if (head.size() < 4 || qFromLittleEndian<quint32>(head.constData()) != sectionType)
        return notPcapng();
    if (head.size() == 12 && !knownByteOrder(qFromLittleEndian<quint32>(head.constData() + 8)))
        return notPcapng();

    Block block;
    Status status = readBlockHeader(block);
    if (status != Status::Ok)
        return status;
    status = readSection(block);
    if (status != Status::Ok)
        return status;
    // Other blocks before the first interface block are stepped over; reaching the end first means
    // the file was cut before it could hold a packet.
    for (;;) {
        status = readBlockHeader(block);
        if (status == Status::End)
            return fail(Status::Truncated, QStringLiteral("%1 ends before its link is described: it was cut short")
                                               .arg(m_file.fileName()));
        if (status != Status::Ok)
            return status;
        if (block.type == interfaceType) {
            status = readInterface(block);
            if (status != Status::Ok)
                return status;
            // readInterface does not count, so the count is set here; keepLayout then records it
            // at the offset where next() starts.
            m_layout.interfaces = 1;
            keepLayout();
            m_open = true;
            return Status::Ok;
        }
        // m_file.pos() - 8 is the block's start, since readBlockHeader stops after type and
        // length.
        if (block.type == sectionType || block.type == enhancedPacketType)
            return damaged(m_file.pos() - 8, QStringLiteral("a block before the link is described"));
        status = skip(block);
        if (status != Status::Ok)
            return status;
    }
}

PcapngReader::Status PcapngReader::next(Record& record, bool withData)
{
    if (!m_open)
        return m_status == Status::Ok ? Status::CannotOpen : m_status;
    for (;;) {
        // A fault sticks: once fail() sets m_status, each call returns it without touching the
        // file until seek() clears it; End is not stored but repeats because the file stays at its
        // end.
        if (m_status != Status::Ok)
            return m_status;
        Block block;
        const Status status = readBlockHeader(block);
        if (status != Status::Ok)
            return status;
        if (block.type == sectionType) {
            if (readSection(block) != Status::Ok)
                return m_status;
        } else if (block.type == interfaceType) {
            // Only a section's first interface is read for its link type; later ones are skipped
            // but counted, so their packets pass the index check in readPacket and are then
            // dropped as not ours.
            if ((m_layout.interfaces == 0 ? readInterface(block) : skip(block)) != Status::Ok)
                return m_status;
            ++m_layout.interfaces;
            keepLayout();
        } else if (block.type == enhancedPacketType) {
            bool ours = false;
            if (readPacket(block, record, withData, ours) != Status::Ok)
                return m_status;
            if (ours)
                return Status::Ok;
        } else if (skip(block) != Status::Ok) {
            return m_status;
        }
    }
}

PcapngReader::Status PcapngReader::warning() const
{
    return m_warning;
}

QString PcapngReader::errorText() const
{
    return m_errorText;
}

qint64 PcapngReader::offset() const
{
    return m_file.pos();
}

bool PcapngReader::seek(qint64 blockOffset)
{
    // A target below 0 or past the file size is refused and leaves the reader where it was.
    if (!m_open || blockOffset < 0 || blockOffset > m_file.size() || !m_file.seek(blockOffset))
        return false;
    m_layout = Layout();
    // m_layouts rises by offset, so this keeps the last layout recorded at or before the target:
    // that section's byte order and interface count.
    for (const auto& layout : m_layouts) {
        if (layout.first > blockOffset)
            break;
        m_layout = layout.second;
    }
    // Seeking clears a fault so records before it can be replayed; the error text falls back to
    // the newer-version warning, if any.
    if (m_status != Status::Ok) {
        m_status = Status::Ok;
        m_errorText = m_warning == Status::Ok ? QString() : newerText();
    }
    return true;
}

qint64 PcapngReader::size() const
{
    return m_file.size();
}

QString PcapngReader::interfaceName() const
{
    return m_interfaceName;
}

QString PcapngReader::interfaceDescription() const
{
    return m_interfaceDescription;
}

QString PcapngReader::application() const
{
    return m_application;
}

int PcapngReader::formatVersion() const
{
    return m_formatVersion;
}

// Leaves the file just after type and length. The byte order comes from the
// section header, so a section header is read before its length is trusted.
PcapngReader::Status PcapngReader::readBlockHeader(Block& block)
{
    const qint64 start = m_file.pos();
    const qint64 left = m_file.size() - start;
    if (left == 0)
        return Status::End;
    const QByteArray head = m_file.peek(12);
    if (head.size() < 8)
        return truncated(start);
    block.type = qFromLittleEndian<quint32>(head.constData());
    // The section type reads the same in either byte order, so it is found before the order is
    // known; its magic then sets the order for this length and all blocks after it.
    if (block.type == sectionType) {
        if (head.size() < 12)
            return truncated(start);
        const quint32 magic = qFromLittleEndian<quint32>(head.constData() + 8);
        if (!knownByteOrder(magic))
            return damaged(start, QStringLiteral("a section of unknown byte order"));
        // Example: bytes 4D 3C 2B 1A read little-endian give byteOrderMagic, so the section is
        // little-endian; 1A 2B 3C 4D give the swapped value and set big-endian.
        m_layout.bigEndian = magic == swappedByteOrderMagic;
    } else {
        block.type = get32(head.constData());
    }
    block.length = get32(head.constData() + 4);
    // Twelve bytes is the smallest block: type, length and closing length with no body.
    if (block.length < 12 || block.length % 4 != 0 || block.length > maxBlock)
        return damaged(start, QStringLiteral("a block length of %1").arg(block.length));
    // Running past the file's end is truncation, not damage, so a file cut short while recorded
    // reads up to its last whole block.
    if (qint64(block.length) > left)
        return truncated(start);
    m_file.seek(start + 8);
    return Status::Ok;
}

PcapngReader::Status PcapngReader::readSection(const Block& block)
{
    QByteArray body;
    if (!readBody(block, body))
        return m_status;
    if (body.size() < sectionFixed)
        return damaged(m_file.pos() - block.length, QStringLiteral("a section header too short"));
    const quint16 major = get16(body.constData() + 4);
    const quint16 minor = get16(body.constData() + 6);
    // Only major version 1 is read; any minor version is accepted.
    if (major != 1)
        return fail(Status::Unsupported, QStringLiteral("%1 is pcapng version %2.%3, which this program cannot read")
                                             .arg(m_file.fileName())
                                             .arg(major)
                                             .arg(minor));
    QHash<quint16, QByteArray> options;
    if (!readOptions(body, sectionFixed, options))
        return damaged(m_file.pos() - block.length, QStringLiteral("options running past their block"));
    m_application = QString::fromUtf8(options.value(optApplication));
    // The comment must match as a whole; any other comment, or none, gives format version 0, which
    // is never newer.
    static const QRegularExpression ours(QStringLiteral("^oxadesk recording (\\d+)$"));
    const QRegularExpressionMatch match = ours.match(QString::fromUtf8(options.value(optComment)));
    m_formatVersion = match.hasMatch() ? match.captured(1).toInt() : 0;
    // Only a warning: the file keeps playing and m_warning stays set until the next open().
    if (m_formatVersion > PcapngBlocks::formatVersion) {
        m_warning = Status::NewerVersion;
        m_errorText = newerText();
    }
    // Each section numbers its interfaces afresh, so the count restarts and is saved with the new
    // byte order.
    m_layout.interfaces = 0;
    keepLayout();
    return Status::Ok;
}

PcapngReader::Status PcapngReader::readInterface(const Block& block)
{
    const qint64 start = m_file.pos() - 8;
    QByteArray body;
    if (!readBody(block, body))
        return m_status;
    if (body.size() < 8)
        return damaged(start, QStringLiteral("an interface block too short"));
    const quint16 type = get16(body.constData());
    if (type != PcapngBlocks::linkType)
        return fail(Status::NotModemLink, QStringLiteral("%1 holds link type %2, not a recorded modem link")
                                              .arg(m_file.fileName())
                                              .arg(type));
    QHash<quint16, QByteArray> options;
    if (!readOptions(body, 8, options))
        return damaged(start, QStringLiteral("options running past their block"));
    m_interfaceName = QString::fromUtf8(options.value(optName));
    m_interfaceDescription = QString::fromUtf8(options.value(optDescription));
    const QByteArray resolution = options.value(optTimeResolution);
    // Only a one-byte resolution option is taken; missing or of another size, it is 6,
    // microseconds.
    m_layout.timeResolution = resolution.size() == 1 ? quint8(resolution.at(0)) : 6;
    return Status::Ok;
}

// A packet of ours has a direction, or no bytes and no direction (an event);
// anything else is skipped.
PcapngReader::Status PcapngReader::readPacket(const Block& block, Record& record, bool withData, bool& ours)
{
    const qint64 start = m_file.pos() - 8;
    // bodySize leaves out type, length and closing length: the fixed fields, padded data and
    // options.
    const qint64 bodySize = qint64(block.length) - 12;
    const QByteArray fixed = m_file.read(packetFixed);
    if (bodySize < packetFixed || fixed.size() < packetFixed)
        return damaged(start, QStringLiteral("a packet block too short"));
    const quint32 interface = get32(fixed.constData());
    // The 64-bit timestamp is two 32-bit words, high first, each in the section's byte order.
    const quint64 time = (quint64(get32(fixed.constData() + 4)) << 32) | get32(fixed.constData() + 8);
    const quint32 captured = get32(fixed.constData() + 12);
    if (padded(captured) > bodySize - packetFixed)
        return damaged(start, QStringLiteral("a packet longer than its block"));
    // Interfaces are numbered from 0 in the order described, so an index equal to the count names
    // none.
    if (interface >= quint32(m_layout.interfaces))
        return damaged(start, QStringLiteral("a packet of interface %1, which was never described").arg(interface));

    QByteArray data;
    // Without data the bytes are not read; the seek below steps over them either way.
    if (withData)
        data = m_file.read(captured);
    m_file.seek(start + 8 + packetFixed + padded(captured));
    // Options plus the closing length: a 48-byte block with 5 captured bytes has bodySize 36, so
    // 36 - 20 - 8 + 4 = 12 bytes, 8 of options and 4 of length.
    const QByteArray tail = m_file.read(bodySize - packetFixed - padded(captured) + 4);
    if (get32(tail.constData() + tail.size() - 4) != block.length)
        return damaged(start, QStringLiteral("a block whose two lengths differ"));
    QHash<quint16, QByteArray> options;
    if (!readOptions(tail.left(tail.size() - 4), 0, options))
        return damaged(start, QStringLiteral("options running past their block"));

    const QByteArray flags = options.value(optFlags);
    const quint32 direction = flags.size() == 4 ? get32(flags.constData()) & 3 : 0;
    // Example: interface 0 with flags 1 is Received; no flags and 0 bytes is an Event; no flags
    // but 3 bytes, or any packet on interface 1, is skipped.
    ours = interface == 0 && (direction == 1 || direction == 2 || (direction == 0 && captured == 0));
    if (!ours)
        return Status::Ok;
    record.kind = direction == 1 ? Record::Kind::Received
                : direction == 2 ? Record::Kind::Sent
                                 : Record::Kind::Event;
    record.timeUs = toMicroseconds(time);
    record.length = int(captured);
    // Empty when read without data, while length above still gives the captured count.
    record.bytes = data;
    record.text = QString::fromUtf8(options.value(optComment));
    return Status::Ok;
}

// The body after type and length, with the closing length checked.
bool PcapngReader::readBody(const Block& block, QByteArray& body)
{
    const qint64 start = m_file.pos() - 8;
    body = m_file.read(qint64(block.length) - 8);
    if (body.size() != int(block.length) - 8) {
        truncated(start);
        return false;
    }
    if (get32(body.constData() + body.size() - 4) != block.length) {
        damaged(start, QStringLiteral("a block whose two lengths differ"));
        return false;
    }
    // The closing length is dropped so options parse up to the body's real end.
    body.chop(4);
    return true;
}

PcapngReader::Status PcapngReader::skip(const Block& block)
{
    const qint64 start = m_file.pos() - 8;
    // Jumps straight to the closing length, so a skipped block costs one four-byte read.
    m_file.seek(start + block.length - 4);
    const QByteArray closing = m_file.read(4);
    if (closing.size() < 4)
        return truncated(start);
    if (get32(closing.constData()) != block.length)
        return damaged(start, QStringLiteral("a block whose two lengths differ"));
    return Status::Ok;
}

// The first of each option; an option running past the body is damage.
bool PcapngReader::readOptions(const QByteArray& body, int from, QHash<quint16, QByteArray>& options) const
{
    int at = from;
    // Each option is a 16-bit code and length, then the value padded to four; fewer than four
    // bytes left ends the list without error.
    while (at + 4 <= body.size()) {
        const quint16 code = get16(body.constData() + at);
        const quint16 length = get16(body.constData() + at + 2);
        if (code == optEnd)
            return true;
        // Example: code 1, length 5 at offset 0 needs 9 bytes; the value is bytes 4 to 8 and the
        // next option starts at 12.
        if (at + 4 + length > body.size())
            return false;
        // A repeated code keeps its first value.
        if (!options.contains(code))
            options.insert(code, body.mid(at + 4, length));
        at += 4 + int(padded(length));
    }
    return true;
}

quint16 PcapngReader::get16(const char* at) const
{
    return m_layout.bigEndian ? qFromBigEndian<quint16>(at) : qFromLittleEndian<quint16>(at);
}

quint32 PcapngReader::get32(const char* at) const
{
    return m_layout.bigEndian ? qFromBigEndian<quint32>(at) : qFromLittleEndian<quint32>(at);
}

// The high bit of the resolution picks a power of two, else of ten.
qint64 PcapngReader::toMicroseconds(quint64 ticks) const
{
    const int exponent = m_layout.timeResolution & 0x7F;
    // Example: resolution 6 gives 10^6 ticks a second, so ticks pass unchanged; 9 divides by 1000;
    // 0x8A gives 2^10, so 2048 ticks become 2,000,000 µs.
    const long double perSecond = std::pow((m_layout.timeResolution & 0x80) ? 2.0L : 10.0L, exponent);
    return qint64(std::llroundl(ticks * 1e6L / perSecond));
}

QString PcapngReader::newerText() const
{
    return QStringLiteral("%1 was recorded by a newer version of the program (format %2); "
                          "what this version understands of it is played")
        .arg(m_file.fileName())
        .arg(m_formatVersion);
}

PcapngReader::Status PcapngReader::notPcapng()
{
    return fail(Status::NotPcapng, QStringLiteral("%1 is not a pcapng recording").arg(m_file.fileName()));
}

PcapngReader::Status PcapngReader::truncated(qint64 blockOffset)
{
    return fail(Status::Truncated, QStringLiteral("%1 ends inside the block at byte %2: it was cut short")
                                       .arg(m_file.fileName())
                                       .arg(blockOffset));
}

PcapngReader::Status PcapngReader::damaged(qint64 blockOffset, const QString& what)
{
    return fail(Status::Damaged, QStringLiteral("%1 is damaged at byte %2: %3").arg(m_file.fileName()).arg(blockOffset).arg(what));
}

void PcapngReader::keepLayout()
{
    // Appends only past the last entry, so rereading after a seek back adds no duplicates and the
    // list stays sorted for seek().
    if (m_layouts.isEmpty() || m_file.pos() > m_layouts.last().first)
        m_layouts.append({ m_file.pos(), m_layout });
}

PcapngReader::Status PcapngReader::fail(Status status, const QString& text)
{
    m_status = status;
    m_errorText = text;
    return status;
}
