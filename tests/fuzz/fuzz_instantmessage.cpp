// libFuzzer target: received instant message notifications, the input being
// what follows "RECVIM,", through the driver. A message given to the
// service is the end of what the modem sent, and its sender a number in it.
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
    const QByteArray fields(reinterpret_cast<const char*>(data), int(size));
    const QByteArray payload = "RECVIM," + fields;
    FuzzHarness::FedModem fed;
    fed.toDataMode();
    int messages = 0;
    QObject::connect(&fed.modem, &Modem::instantMessageReceived, [&](int sender, const QString& message) {
        ++messages;
        FuzzHarness::check(sender >= 0);
        FuzzHarness::check(payload.endsWith(message.toLatin1()));
    });
    fed.feed(ModemProtocol::answerLine(QByteArray(), payload), FuzzHarness::Cuts { quint32(size) });
    FuzzHarness::check(messages <= 1);
    return 0;
}
