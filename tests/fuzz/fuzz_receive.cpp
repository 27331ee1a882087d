// libFuzzer target: arbitrary received bytes, cut into chunks, through the
// answer-line scanner and the destuffer.
#include "FuzzHarness.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzHarness::receive(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    return 0;
}
