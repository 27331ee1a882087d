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
    // The version a section comment names; 0 for a comment of another program.
    static int formatVersionOf(const QString& comment);

    // The numbers of the format that writer and reader share.
    enum BlockType : quint32 { SectionBlock = 0x0A0D0D0A, InterfaceBlock = 1, PacketBlock = 6 };
    static constexpr quint32 byteOrderMagic = 0x1A2B3C4D;
    enum Option : quint16 {
        EndOption = 0,
        CommentOption = 1,
        NameOption = 2, // of an interface
        DescriptionOption = 3, // of an interface
        ApplicationOption = 4, // of a section
        FlagsOption = 2, // of a packet
        TimeResolutionOption = 9 // of an interface
    };
    // The direction bits of a packet's flags.
    enum Flag : quint32 { InboundFlag = 1, OutboundFlag = 2, DirectionMask = 3 };

    static QByteArray sectionHeader(const QString& application);
    static QByteArray interfaceBlock(const QString& name, const QString& description);
    // One block per maxChunk bytes; nothing for no bytes.
    static QByteArray packetBlocks(qint64 timeUs, Direction direction, const QByteArray& bytes);
    // The same blocks appended to `out`, and their size beforehand: a
    // recorder gathers them without a buffer of their own per chunk.
    static void appendPacketBlocks(QByteArray& out, qint64 timeUs, Direction direction, const QByteArray& bytes);
    static int packetBlocksSize(int bytes);
    // A packet of no bytes and no direction whose comment is the event.
    static QByteArray eventBlock(qint64 timeUs, const QString& text);
};

#endif
