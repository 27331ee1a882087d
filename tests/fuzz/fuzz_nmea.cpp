// libFuzzer target: bytes from a ship's sensor, as a TCP stream or serial
// line would bring them, cut into lines and decoded into the vessel's state.
// Whatever comes, the state holds only values in their ranges.
#include "NmeaDecoder.h"
#include "NmeaLineBuffer.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NmeaLineBuffer buffer;
    NmeaDecoder decoder;
    VesselState state;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    // In two pieces, so a line cut between reads is tried too.
    const int half = bytes.size() / 2;
    for (const QByteArray& piece : { bytes.left(half), bytes.mid(half) }) {
        for (const QByteArray& line : buffer.append(piece))
            decoder.decode(line, state, 0);
    }
    const auto outside = [](double value, double limit) { return !std::isnan(value) && !(std::fabs(value) <= limit); };
    if (outside(state.latitude, 90) || outside(state.longitude, 180) || outside(state.pitch, 90) || outside(state.roll, 180)
        || (!std::isnan(state.heading) && !(state.heading >= 0 && state.heading < 360)))
        std::abort();
    return 0;
}
