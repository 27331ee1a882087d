// libFuzzer target: arbitrary bytes from the modem, cut into chunks, into a
// driver that starts in data or in command mode. The driver's held bytes
// stay within their bound after every chunk.
#include "FuzzDriver.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    FuzzHarness::FedModem fed;
    fed.toDataMode();
    if (data[0] & 1)
        ModemTestAccess::setMode(fed.modem, Modem::CommandMode);
    fed.feed(QByteArray(reinterpret_cast<const char*>(data) + 1, int(size) - 1), FuzzHarness::Cuts { data[0] });
    return 0;
}
