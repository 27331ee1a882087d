// libFuzzer target: configuration files as the configurator reads them.
#include "ConfigFileReader.h"
#include "FuzzHarness.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {
// The input's file path, chosen once in LLVMFuzzerInitialize and overwritten by every run.
QString path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QTemporaryDir folder;
    path = folder.filePath("input.t4r");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), int(size));
    {
        // Scoped so the file is closed before the reader opens it; Truncate drops any longer tail
        // left by the previous input.
        QFile file(path);
        FuzzHarness::check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    ConfigFileReader reader;
    // A refused file is not a failure; only what the reader accepts is checked.
    if (!reader.read(path))
        return 0;
    // At most one entry a line, each with a key.
    FuzzHarness::check(reader.entries().size() <= content.count('\n') + 1);
    // An entry with an empty key is allowed only if the input holds an '=' somewhere.
    for (const ConfigFileReader::Entry& entry : reader.entries())
        FuzzHarness::check(!entry.key.isEmpty() || content.contains('='));
    return 0;
}
