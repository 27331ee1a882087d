/*
 * Tests PcapngReader against files built byte by byte with PcapngBlocks and then cut, patched or
 * byte-swapped at known block edges. Each case writes the bytes to a temporary file, opens it, and
 * reads records with next() until a status other than Ok, comparing kind, time, length, bytes and
 * text against the records that went in. open() reports problems in the header and interface,
 * warning() reports a newer format that still reads, and the final status of next() tells a clean
 * end from a cut or damaged block. seek() with offsets taken during a first pass checks that
 * records can be found again, across sections of either byte order.
 */
#include "PcapngBlocks.h"
#include "PcapngReader.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using Status = PcapngReader::Status;
using Record = PcapngReader::Record;
using Kind = Record::Kind;

// Lets Status be a QTest data column and a QCOMPARE operand.
Q_DECLARE_METATYPE(Status)

namespace {

// Base time of the records; they lie 0, 1500 and 2000 µs after it, so each has its own time.
constexpr qint64 start = 1765619999123456; // µs since the epoch

QByteArray header()
{
    // Section header and one interface description; every record in these tests belongs to that
    // single interface, so an interface id other than 0 counts as damage.
    return PcapngBlocks::sectionHeader("oxadesk 4.2.0")
        + PcapngBlocks::interfaceBlock("TCP 127.0.0.1:9200", "TCP client to 127.0.0.1:9200");
}

// Three records after the header, kept block by block so a case can cut or
// spoil the file at a block's edge.
QList<QByteArray> threeRecords()
{
    // A sent chunk, a received chunk and a closing event; brokenFiles() expects exactly these
    // three in this order, repeated per section.
    return { PcapngBlocks::packetBlocks(start, PcapngBlocks::Direction::Sent, "+++AT?S\n"),
             PcapngBlocks::packetBlocks(start + 1500, PcapngBlocks::Direction::Received, "[*]ST\r\n"),
             PcapngBlocks::eventBlock(start + 2000, "closed") };
}

QByteArray goodFile()
{
    QByteArray file = header();
    for (const QByteArray& block : threeRecords())
        file += block;
    return file;
}

// Offsets of the blocks of goodFile(): 0 = section, 1 = interface, 2..4 = records, 5 = end.
qint64 edge(int block)
{
    // Rebuilds the same blocks rather than parsing goodFile(), so an offset is the sum of the
    // sizes before it: edge(2) is the section plus interface size, edge(5) the whole file's size.
    QList<QByteArray> blocks = { PcapngBlocks::sectionHeader("oxadesk 4.2.0"),
                                 PcapngBlocks::interfaceBlock("TCP 127.0.0.1:9200", "TCP client to 127.0.0.1:9200") };
    blocks += threeRecords();
    qint64 at = 0;
    for (int i = 0; i < block; ++i)
        at += blocks.at(i).size();
    return at;
}

QByteArray patched32(QByteArray file, qint64 at, quint32 value)
{
    // Overwrites one little-endian 32-bit word in a copy; the caller's file is left as it was.
    qToLittleEndian(value, file.data() + at);
    return file;
}

void swap16(QByteArray& file, int at)
{
    // Reads the field as little-endian and writes it back big-endian, so bytes 0x12 0x34 become
    // 0x34 0x12.
    qToBigEndian(qFromLittleEndian<quint16>(file.constData() + at), file.data() + at);
}

void swap32(QByteArray& file, int at)
{
    qToBigEndian(qFromLittleEndian<quint32>(file.constData() + at), file.data() + at);
}

// Options are code, length, value; of ours only the packet flags are a number.
void swapOptions(QByteArray& file, int at, int end, bool packet)
{
    // Stops after swapping the header of the option whose code is 0, or when fewer than four bytes
    // remain before the block's closing length.
    while (at + 4 <= end) {
        const quint16 code = qFromLittleEndian<quint16>(file.constData() + at);
        const quint16 length = qFromLittleEndian<quint16>(file.constData() + at + 2);
        swap16(file, at);
        swap16(file, at + 2);
        if (packet && code == 2 && length == 4)
            swap32(file, at + 4);
        if (code == 0)
            return;
        // Values are padded to four bytes: a length of 5 advances 4 + 8 = 12 bytes, and a length
        // of 8 advances 12 as well.
        at += 4 + ((length + 3) & ~3);
    }
}

// The same file as a big-endian writer makes it.
QByteArray bigEndian(QByteArray file)
{
    // Walks block by block using the still little-endian lengths, reading type and length before
    // swapping them; a block needs at least 12 bytes of type, length and closing length.
    for (int at = 0; at + 12 <= file.size();) {
        const quint32 type = qFromLittleEndian<quint32>(file.constData() + at);
        const quint32 length = qFromLittleEndian<quint32>(file.constData() + at + 4);
        // Offset of the closing length word, the last four bytes of the block.
        const int end = at + int(length) - 4;
        swap32(file, at + 4);
        swap32(file, end);
        // Section header: byte-order magic, two 16-bit version fields, then options from offset
        // 24.
        if (type == 0x0A0D0D0A) {
            swap32(file, at + 8);
            swap16(file, at + 12);
            swap16(file, at + 14);
            swapOptions(file, at + 24, end, false);
        } else if (type == 1) {
            // Interface block: 16-bit link type, a 32-bit field at 12, options from 16.
            swap16(file, at + 8);
            swap32(file, at + 12);
            swapOptions(file, at + 16, end, false);
        } else if (type == 6) {
            // Packet block: the captured length is read before the five 32-bit words from 8 to 24
            // are swapped, since afterwards it would no longer read as little-endian; options
            // start after the data padded to four, so 8 captured bytes put them at offset 36.
            const quint32 captured = qFromLittleEndian<quint32>(file.constData() + at + 20);
            for (int field = 8; field < 28; field += 4)
                swap32(file, at + field);
            swapOptions(file, at + 28 + int((captured + 3) & ~3u), end, true);
        }
        // The type is swapped last because the branches above matched it in little-endian form;
        // other types get only their lengths and type swapped.
        swap32(file, at);
        at += int(length);
    }
    return file;
}

// A block the reader does not know: type 0x0BAD0BAD with four bytes.
QByteArray unknownBlock()
{
    // Four little-endian words: type, total length 16, one word of body, and a closing length of
    // 16 equal to the first.
    QByteArray block;
    for (quint32 word : { 0x0BAD0BADu, 16u, 0xDEADBEEFu, 16u }) {
        char bytes[4];
        qToLittleEndian(word, bytes);
        block.append(bytes, 4);
    }
    return block;
}

QString written(const QTemporaryDir& dir, const QByteArray& content)
{
    const QString path = dir.filePath("link.pcapng");
    QFile file(path);
    // An empty path signals a failed write; every caller checks it with QVERIFY. Each call in one
    // directory reuses the same file name.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

QList<Record> readAll(PcapngReader& reader, Status& end, bool withData = true)
{
    QList<Record> records;
    Record record;
    // end receives the first status other than Ok, which is the case's verdict on the file;
    // withData false reads headers only, leaving bytes empty but length set, as roundTrip()
    // checks.
    while ((end = reader.next(record, withData)) == Status::Ok)
        records.append(record);
    return records;
}

void compareRecord(const Record& actual, const Record& expected)
{
    // A failing QCOMPARE returns only from this helper, so the calling slot goes on; QtTest still
    // records the case as failed.
    QCOMPARE(int(actual.kind), int(expected.kind));
    QCOMPARE(actual.timeUs, expected.timeUs);
    QCOMPARE(actual.length, expected.length);
    QCOMPARE(actual.bytes, expected.bytes);
    QCOMPARE(actual.text, expected.text);
}

Record chunkRecord(Kind kind, qint64 timeUs, const QByteArray& bytes)
{
    Record record;
    record.kind = kind;
    record.timeUs = timeUs;
    record.length = bytes.size();
    record.bytes = bytes;
    return record;
}

Record eventRecord(qint64 timeUs, const QString& text)
{
    Record record;
    record.timeUs = timeUs;
    record.text = text;
    return record;
}

} // namespace

class PcapngReaderTest : public QObject
{
    Q_OBJECT

private slots:
    // What the encoder writes comes back as it went in: both directions,
    // events with their texts, microsecond times, a large chunk split into
    // blocks a standard tool still opens, and nothing for an empty chunk.
    void roundTrip()
    {
        // 200 KiB of varying bytes, which packetBlocks() splits at PcapngBlocks::maxChunk into
        // records that share one time stamp.
        QByteArray large(200 * 1024, '\0');
        for (int i = 0; i < large.size(); ++i)
            large[i] = char(i * 7 + i / 251);
        QByteArray file = header();
        file += PcapngBlocks::eventBlock(start, "opened");
        file += PcapngBlocks::packetBlocks(start + 1, PcapngBlocks::Direction::Sent, "+++AT?S\n");
        // An empty received chunk writes no record, so it has no entry in expected.
        file += PcapngBlocks::packetBlocks(start + 2, PcapngBlocks::Direction::Received, QByteArray());
        file += PcapngBlocks::packetBlocks(start + 999999, PcapngBlocks::Direction::Received, large);
        file += PcapngBlocks::eventBlock(start + 1000000, "failed: Connection refused – ünïcode");
        file += PcapngBlocks::packetBlocks(start + 1000001, PcapngBlocks::Direction::Sent, QByteArray("\0+\r\n", 4));
        file += PcapngBlocks::eventBlock(start + 1000002, "closed");

        QList<Record> expected = { eventRecord(start, "opened"), chunkRecord(Kind::Sent, start + 1, "+++AT?S\n") };
        // One expected record per maxChunk piece; the last piece holds whatever remains.
        for (int at = 0; at < large.size(); at += PcapngBlocks::maxChunk)
            expected.append(chunkRecord(Kind::Received, start + 999999, large.mid(at, PcapngBlocks::maxChunk)));
        expected += { eventRecord(start + 1000000, "failed: Connection refused – ünïcode"),
                      chunkRecord(Kind::Sent, start + 1000001, QByteArray("\0+\r\n", 4)), eventRecord(start + 1000002, "closed") };

        QTemporaryDir dir;
        const QString path = written(dir, file);
        QVERIFY(!path.isEmpty());
        PcapngReader reader(path);
        QCOMPARE(reader.open(), Status::Ok);
        QCOMPARE(reader.warning(), Status::Ok);
        QCOMPARE(reader.formatVersion(), 1);
        QCOMPARE(reader.application(), QString("oxadesk 4.2.0"));
        QCOMPARE(reader.interfaceName(), QString("TCP 127.0.0.1:9200"));
        QCOMPARE(reader.interfaceDescription(), QString("TCP client to 127.0.0.1:9200"));
        // size() is the file's length in bytes, which the offset loop below must reach exactly.
        QCOMPARE(reader.size(), qint64(file.size()));

        // Without data first, keeping each record's offset as an index would.
        QList<qint64> offsets;
        QList<Record> headers;
        Record record;
        // at is taken before each next(), so it is the offset where that record's block begins.
        for (qint64 at = reader.offset(); reader.next(record, false) == Status::Ok; at = reader.offset()) {
            offsets.append(at);
            headers.append(record);
        }
        QCOMPARE(reader.offset(), reader.size());
        QCOMPARE(headers.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            Record header = expected.at(i);
            header.bytes.clear();
            compareRecord(headers.at(i), header);
        }

        // Then with data, from each offset in reverse order.
        for (int i = expected.size() - 1; i >= 0; --i) {
            // Reading in reverse shows that a seek does not depend on what was read before.
            QVERIFY(reader.seek(offsets.at(i)));
            QCOMPARE(reader.next(record), Status::Ok);
            compareRecord(record, expected.at(i));
        }
        QVERIFY(reader.seek(offsets.first()));
        Status end = Status::Ok;
        const QList<Record> records = readAll(reader, end);
        QCOMPARE(end, Status::End);
        QCOMPARE(records.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            compareRecord(records.at(i), expected.at(i));
        // A seek beyond the end of the file fails.
        QVERIFY(!reader.seek(file.size() + 1));
    }

    // A broken file gives its status in words, and every whole record
    // before the break is delivered.
    void brokenFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Status>("opened");
        QTest::addColumn<Status>("warning");
        QTest::addColumn<int>("delivered"); // records of threeRecords(), in turn
        QTest::addColumn<Status>("end");

        const QByteArray good = goodFile();
        // Block edges within goodFile(): section at 0, then interface, then the three records;
        // third is where the event block starts.
        const qint64 section = edge(0), interface = edge(1), first = edge(2), second = edge(3), third = edge(4);
        QTest::newRow("whole") << good << Status::Ok << Status::Ok << 3 << Status::End;
        // While the header or interface is incomplete open() fails with Truncated; once both are
        // whole, as in the cut after the interface, open() succeeds and an empty record list ends
        // cleanly.
        QTest::newRow("cut inside the section header") << good.left(interface - 1) << Status::Truncated << Status::Ok << 0
                                                       << Status::Truncated;
        QTest::newRow("cut after the section header") << good.left(interface) << Status::Truncated << Status::Ok << 0
                                                      << Status::Truncated;
        QTest::newRow("cut one byte into the interface") << good.left(interface + 1) << Status::Truncated << Status::Ok
                                                         << 0 << Status::Truncated;
        QTest::newRow("cut one byte before the first record")
            << good.left(first - 1) << Status::Truncated << Status::Ok << 0 << Status::Truncated;
        QTest::newRow("cut after the interface") << good.left(first) << Status::Ok << Status::Ok << 0 << Status::End;
        // A cut inside a record delivers every whole record before it and ends with Truncated
        // rather than End.
        QTest::newRow("cut one byte into the first record") << good.left(first + 1) << Status::Ok << Status::Ok << 0
                                                            << Status::Truncated;
        QTest::newRow("cut one byte before the third record")
            << good.left(third - 1) << Status::Ok << Status::Ok << 1 << Status::Truncated;
        QTest::newRow("cut after the second record") << good.left(third) << Status::Ok << Status::Ok << 2 << Status::End;
        QTest::newRow("cut one byte into the third record")
            << good.left(third + 1) << Status::Ok << Status::Ok << 2 << Status::Truncated;
        QTest::newRow("cut one byte before the end") << good.left(good.size() - 1) << Status::Ok << Status::Ok << 2
                                                     << Status::Truncated;
        // Trailing bytes that form no whole block count as a cut, after all three records came
        // through.
        QTest::newRow("two bytes after the end") << good + QByteArray(2, '\0') << Status::Ok << Status::Ok << 3
                                                 << Status::Truncated;
        // second + 4 is the total-length word of the second record's block; its true value is
        // third - second, so adding 2 breaks the multiple of four.
        QTest::newRow("block length not a multiple of four")
            << patched32(good, second + 4, third - second + 2) << Status::Ok << Status::Ok << 1 << Status::Damaged;
        QTest::newRow("block length below the smallest block")
            << patched32(good, second + 4, 8) << Status::Ok << Status::Ok << 1 << Status::Damaged;
        // Beyond the end of the file too, but a length no recording has is damage, not a cut.
        QTest::newRow("block length over 16 MiB")
            << patched32(good, second + 4, 17 * 1024 * 1024) << Status::Ok << Status::Ok << 1 << Status::Damaged;
        // third - 4 is the closing length of that block; setting it four above the true size makes
        // the two lengths disagree.
        QTest::newRow("closing length differs") << patched32(good, third - 4, third - second + 4) << Status::Ok
                                                << Status::Ok << 1 << Status::Damaged;
        // second + 20 is the packet's captured length; 200 exceeds the room in this small block.
        QTest::newRow("packet longer than its block")
            << patched32(good, second + 20, 200) << Status::Ok << Status::Ok << 1 << Status::Damaged;
        QTest::newRow("packet length near 4 GiB")
            << patched32(good, second + 20, 0xE8000000) << Status::Ok << Status::Ok << 1 << Status::Damaged;
        // second + 8 is the interface id; only interface 0 was described.
        QTest::newRow("packet of an interface never described")
            << patched32(good, second + 8, 1) << Status::Ok << Status::Ok << 1 << Status::Damaged;
        // With the interface block dropped, the first packet names an interface that does not
        // exist yet, and open() itself reports the damage.
        QTest::newRow("packet before the interface")
            << good.left(interface) + good.mid(first) << Status::Damaged << Status::Ok << 0 << Status::Damaged;
        // Blocks of an unknown type are skipped by their length, before and among the records,
        // without changing what is delivered.
        QTest::newRow("unknown blocks skipped")
            << good.left(first) + unknownBlock() + good.mid(first, third - first) + unknownBlock() + good.mid(third)
            << Status::Ok << Status::Ok << 3 << Status::End;
        // A wrong leading block type or byte-order magic gives NotPcapng; a wrong major version
        // gives Unsupported instead.
        QTest::newRow("wrong block type at the start") << patched32(good, section, 0x0A0D0D0B) << Status::NotPcapng
                                                       << Status::Ok << 0 << Status::NotPcapng;
        QTest::newRow("wrong byte-order magic") << patched32(good, section + 8, 0x1A2B3C4E) << Status::NotPcapng
                                                << Status::Ok << 0 << Status::NotPcapng;
        QTest::newRow("version 2.0") << patched32(good, section + 12, 2) << Status::Unsupported << Status::Ok << 0
                                     << Status::Unsupported;
        // bigEndian() output must read the same as the original, both whole and cut.
        QTest::newRow("big-endian section") << bigEndian(good) << Status::Ok << Status::Ok << 3 << Status::End;
        QTest::newRow("big-endian section cut") << bigEndian(good).left(third + 1) << Status::Ok << Status::Ok << 2
                                                << Status::Truncated;
        QTest::newRow("big-endian section after a little-endian one")
            << good + bigEndian(good) << Status::Ok << Status::Ok << 3 + 3 << Status::End;
        QTest::newRow("text file") << QByteArray("AT?S\r\n[*]ST\r\n") << Status::NotPcapng << Status::Ok << 0
                                   << Status::NotPcapng;
        QTest::newRow("empty file") << QByteArray() << Status::NotPcapng << Status::Ok << 0 << Status::NotPcapng;
        QByteArray foreign = good;
        // interface + 8 is the low byte of the link type, which open() checks before accepting the
        // file.
        foreign[int(interface) + 8] = 1; // Ethernet
        QTest::newRow("foreign link type") << foreign << Status::NotModemLink << Status::Ok << 0 << Status::NotModemLink;
        QByteArray newer = good;
        // The format version travels in the comment that formatComment() writes; a newer one only
        // warns, and all records still read.
        newer.replace(PcapngBlocks::formatComment(1).toUtf8(), PcapngBlocks::formatComment(2).toUtf8());
        QTest::newRow("newer version") << newer << Status::Ok << Status::NewerVersion << 3 << Status::End;
    }
    void brokenFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(Status, opened);
        QFETCH(Status, warning);
        QFETCH(int, delivered);
        QFETCH(Status, end);

        QTemporaryDir dir;
        const QString path = written(dir, file);
        QVERIFY(!path.isEmpty());
        PcapngReader reader(path);
        QCOMPARE(reader.open(), opened);
        QCOMPARE(reader.warning(), warning);
        Status last = Status::Ok;
        const QList<Record> records = readAll(reader, last);
        QCOMPARE(last, end);
        QCOMPARE(records.size(), delivered);
        Record expected[] = { chunkRecord(Kind::Sent, start, "+++AT?S\n"), chunkRecord(Kind::Received, start + 1500, "[*]ST\r\n"),
                              eventRecord(start + 2000, "closed") };
        // i % 3 matches the records of a repeated section against the same three expected records.
        for (int i = 0; i < records.size(); ++i)
            compareRecord(records.at(i), expected[i % 3]);
        // A fault or warning must name the file in errorText(); a clean read leaves errorText()
        // empty.
        if (end != Status::End || warning != Status::Ok) {
            QVERIFY2(reader.errorText().contains(path), qPrintable(reader.errorText()));
            // Asked again, it does not move on past the fault.
            Record record;
            QCOMPARE(reader.next(record), end);
        } else {
            QCOMPARE(reader.errorText(), QString());
        }
    }

    // A file may hold several sections, each in its own byte order; a record
    // found again by its offset is read in the order of its own section.
    void seekBackAcrossSections()
    {
        QTemporaryDir dir;
        // Three copies of goodFile() in big, little and big byte order, nine records in all.
        const QString path = written(dir, bigEndian(goodFile()) + goodFile() + bigEndian(goodFile()));
        QVERIFY(!path.isEmpty());
        PcapngReader reader(path);
        QCOMPARE(reader.open(), Status::Ok);
        QList<qint64> offsets;
        QList<Record> records;
        Record record;
        for (qint64 at = reader.offset(); reader.next(record) == Status::Ok; at = reader.offset()) {
            offsets.append(at);
            records.append(record);
        }
        QCOMPARE(records.size(), 9);
        for (int i = offsets.size() - 1; i >= 0; --i) {
            QVERIFY(reader.seek(offsets.at(i)));
            QCOMPARE(reader.next(record), Status::Ok);
            compareRecord(record, records.at(i));
            // Each section holds the same three records, so record i must equal record i % 3
            // whatever its byte order.
            compareRecord(record, records.at(i % 3));
        }
    }

    void missingFile()
    {
        QTemporaryDir dir;
        PcapngReader reader(dir.filePath("none.pcapng"));
        // A missing file fails already in open() with the path in the text, and next() keeps
        // returning the same CannotOpen.
        QCOMPARE(reader.open(), Status::CannotOpen);
        QVERIFY(reader.errorText().contains(dir.filePath("none.pcapng")));
        Record record;
        QCOMPARE(reader.next(record), Status::CannotOpen);
    }
};

QTEST_GUILESS_MAIN(PcapngReaderTest)
#include "tst_pcapngreader.moc"
