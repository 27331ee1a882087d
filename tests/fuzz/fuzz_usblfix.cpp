// libFuzzer target: USBL fixes (the payload of "?UP" and "?UPX" answers)
// through the driver into the USBL tracking service and its plot.
#include "FuzzDriver.h"
#include "FuzzMainService.h"
#include "USBLTracking.h"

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
    USBLTracking usbl;
    main.setUSBLTrackingService(&usbl);
    usbl.show();
    // One fix a line.
    QByteArray stream;
    for (const QByteArray& fix : QByteArray(reinterpret_cast<const char*>(data), int(size)).split('\n'))
        stream += ModemProtocol::answerLine(stream.size() % 2 ? "?UP" : "?UPX", fix);
    fed.feed(stream, FuzzHarness::Cuts { quint32(size) });
    QCoreApplication::processEvents();
    return 0;
}
