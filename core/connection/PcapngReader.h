#ifndef PCAPNGREADER_H
#define PCAPNGREADER_H

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>

// Reads a link recording (see PcapngBlocks) one record at a time, so a
// recording of days is never held in memory. Whatever the file holds, it
// answers with a status and never hangs: lengths are checked against sane
// limits and the file's size before anything is read.
class PcapngReader
{
public:
    struct Record {
        enum class Kind { Received, Sent, Event } kind = Kind::Event;
        qint64 timeUs = 0;   // µs since the epoch
        int length = 0;      // the chunk's byte count, also when read without data
        QByteArray bytes;    // empty for events and when read without data
        QString text;        // the event's comment
    };
    enum class Status { Ok, End, CannotOpen, NotPcapng, Unsupported, NewerVersion, NotModemLink,
                        Truncated, Damaged };
    // No block of a recording comes near this; a larger length is damage.
    static constexpr quint32 maxBlock = 16 * 1024 * 1024;

    explicit PcapngReader(const QString& path);
    // Reads the section header and the interface. A file from a newer
    // version of the program still opens (Ok); warning() then says so.
    Status open();
    // The next chunk or event. After Truncated or Damaged every whole record
    // before the fault has been delivered, and the same status repeats.
    // Without data only the block's header and options are read.
    Status next(Record& record, bool withData = true);
    // Ok, or NewerVersion for a file recorded by a newer version of the program.
    Status warning() const;
    // The last fault (or the warning) in words, naming the file.
    QString errorText() const;
    // The file offset of the next block, for an index.
    qint64 offset() const;
    // Back to an offset that offset() returned.
    bool seek(qint64 blockOffset);
    qint64 size() const;
    QString interfaceName() const;
    QString interfaceDescription() const;
    QString application() const;
    // The number of "oxadesk recording <n>"; 0 when the file does not say.
    int formatVersion() const;

private:
    struct Block {
        quint32 type = 0;
        quint32 length = 0;
    };
    // What the section and interface blocks read so far say about the
    // blocks that follow them.
    struct Layout {
        bool bigEndian = false;
        int interfaces = 0;
        quint8 timeResolution = 6;
    };

    Status readBlockHeader(Block& block);
    Status readSection(const Block& block);
    Status readInterface(const Block& block);
    Status readPacket(const Block& block, Record& record, bool withData, bool& ours);
    bool readBody(const Block& block, QByteArray& body);
    Status skip(const Block& block);
    bool readOptions(const QByteArray& body, int from, QHash<quint16, QByteArray>& options) const;
    quint16 get16(const char* at) const;
    quint32 get32(const char* at) const;
    qint64 toMicroseconds(quint64 ticks) const;
    QString newerText() const;
    Status notPcapng();
    Status truncated(qint64 blockOffset);
    Status damaged(qint64 blockOffset, const QString& what);
    Status fail(Status status, const QString& text);
    void keepLayout();

    QFile m_file;
    bool m_open = false;
    Layout m_layout;
    // Where each layout begins, so a seek back into an earlier section reads
    // it in its own byte order.
    QVector<QPair<qint64, Layout>> m_layouts;
    Status m_status = Status::Ok;
    Status m_warning = Status::Ok;
    QString m_errorText;
    QString m_interfaceName;
    QString m_interfaceDescription;
    QString m_application;
    int m_formatVersion = 0;
};

#endif
