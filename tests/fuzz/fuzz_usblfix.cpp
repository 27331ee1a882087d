// libFuzzer target: USBL fixes (the payload of "?UP" and "?UPX" answers), one
// a line, through the driver into the USBL tracking service and its plot.
#include "FuzzMainService.h"
#include "USBLTracking.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzHarness::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzHarness::feedSubService<USBLTracking>(data, size, { "?UPX", "?UP" }, &AbstractService::setUSBLTrackingService);
    return 0;
}
