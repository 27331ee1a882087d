#ifndef CRAFTEDRECORDING_H
#define CRAFTEDRECORDING_H

#include "PcapngBlocks.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>

// A link recording made by hand, block by block, so a test can cut or spoil
// it at a block's edge. Times are µs after `start`.
struct CraftedRecording
{
    static constexpr qint64 start = 1765619999000000;

    QByteArray header = PcapngBlocks::sectionHeader("oxadesk test")
        + PcapngBlocks::interfaceBlock("tcp 127.0.0.1:9200", "TCP client to 127.0.0.1:9200");
    QList<QByteArray> blocks;

    CraftedRecording& received(qint64 us, const QByteArray& bytes)
    {
        blocks << PcapngBlocks::packetBlocks(start + us, PcapngBlocks::Direction::Received, bytes);
        return *this;
    }
    CraftedRecording& sent(qint64 us, const QByteArray& bytes)
    {
        blocks << PcapngBlocks::packetBlocks(start + us, PcapngBlocks::Direction::Sent, bytes);
        return *this;
    }
    CraftedRecording& event(qint64 us, const QString& text)
    {
        blocks << PcapngBlocks::eventBlock(start + us, text);
        return *this;
    }

    QByteArray file() const
    {
        QByteArray all = header;
        for (const QByteArray& block : blocks)
            all += block;
        return all;
    }

    // The path of the file written in `dir`, empty when it could not be.
    static QString save(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(content) == content.size() ? path : QString();
    }
};

#endif
