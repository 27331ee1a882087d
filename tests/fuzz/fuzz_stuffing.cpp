// libFuzzer target: arbitrary user data stuffed and destuffed in chunks.
#include "FuzzHarness.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzHarness::roundTrip(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    return 0;
}
