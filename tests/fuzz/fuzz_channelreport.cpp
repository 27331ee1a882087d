// libFuzzer target: channel reports (the payload of "?X" answers) through the
// driver into the channel tracking service, its record and charts.
#include "ChannelTracking.h"
#include "FuzzDriver.h"
#include "FuzzMainService.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzHarness::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzHarness::FedModem fed;
    fed.toDataMode();
    FuzzMainService main;
    main.setModem(fed.owned.release());
    ChannelTracking tracking;
    main.setTrackingService(&tracking);
    tracking.show();
    // Reports may come one after another: the input holds them separated by
    // line feeds.
    QByteArray stream;
    for (const QByteArray& report : QByteArray(reinterpret_cast<const char*>(data), int(size)).split('\n'))
        stream += ModemProtocol::answerLine("?X", report);
    fed.feed(stream, FuzzHarness::Cuts { quint32(size) });
    QCoreApplication::processEvents();
    return 0;
}
