// libFuzzer target: recordings as the player reads them, whatever a file holds.
#include "FuzzHarness.h"
#include "PcapngReader.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {
QString path;

bool same(const PcapngReader::Record& a, const PcapngReader::Record& b)
{
    return a.kind == b.kind && a.timeUs == b.timeUs && a.length == b.length && a.text == b.text;
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static QTemporaryDir folder;
    path = folder.filePath("input.pcapng");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile file(path);
        FuzzHarness::check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    PcapngReader reader(path);
    if (reader.open() != PcapngReader::Status::Ok)
        return 0;

    // Headers only: every record moves on by a whole packet block at least.
    QList<qint64> offsets;
    QList<PcapngReader::Record> headers;
    PcapngReader::Record record;
    for (qint64 at = reader.offset(); reader.next(record, false) == PcapngReader::Status::Ok; at = reader.offset()) {
        FuzzHarness::check(reader.offset() >= at + 32 && reader.offset() <= qint64(size));
        FuzzHarness::check(record.bytes.isEmpty() && record.length >= 0);
        offsets.append(at);
        headers.append(record);
    }
    const PcapngReader::Status end = reader.next(record, false);
    FuzzHarness::check(end != PcapngReader::Status::Ok);

    // With data, from the first record on, the same records and the same end.
    if (offsets.isEmpty())
        return 0;
    FuzzHarness::check(reader.seek(offsets.first()));
    for (const PcapngReader::Record& header : headers) {
        FuzzHarness::check(reader.next(record) == PcapngReader::Status::Ok);
        FuzzHarness::check(same(record, header) && record.bytes.size() == record.length);
    }
    FuzzHarness::check(reader.next(record) == end);
    return 0;
}
