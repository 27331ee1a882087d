// libFuzzer target: channel reports (the payload of "?X" answers), one a
// line, through the driver into the channel tracking service, its record and
// charts.
#include "ChannelTracking.h"
#include "FuzzMainService.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzHarness::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzHarness::feedSubService<ChannelTracking>(data, size, { "?X" }, &AbstractService::setTrackingService);
    return 0;
}
