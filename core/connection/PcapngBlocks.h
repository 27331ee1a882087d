#ifndef PCAPNGBLOCKS_H
#define PCAPNGBLOCKS_H

#include <QByteArray>
#include <QString>

// The blocks of a link recording: a pcapng file (little-endian) that standard
// packet tools open. Encoders only, so the recorder decides where bytes go.
// We write the blocks ourselves because the one library that writes pcapng
// with flags and comments is GPL and our package is not.
class PcapngBlocks
{
public:
    enum class Direction { Received, Sent };
    // Standard tools refuse packets above 262144 bytes; a chunk larger than
    // this goes into several blocks.
    static constexpr int maxChunk = 65535;
    // Our own link type (user 0), stamped in microseconds.
    static constexpr quint16 linkType = 147;
    // Written into the section header as "oxadesk recording <n>"; a reader
    // meeting a higher number knows a newer program made the file.
    static constexpr int formatVersion = 1;
    static QString formatComment(int version = formatVersion);

    static QByteArray sectionHeader(const QString& application);
    static QByteArray interfaceBlock(const QString& name, const QString& description);
    // One block per maxChunk bytes; nothing for no bytes.
    static QByteArray packetBlocks(qint64 timeUs, Direction direction, const QByteArray& bytes);
    // A packet of no bytes and no direction whose comment is the event.
    static QByteArray eventBlock(qint64 timeUs, const QString& text);
};

#endif
