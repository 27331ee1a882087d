#include "TrackingFigures.h"

#include <QtGlobal>

#include <cstring>

namespace TrackingFigures {
namespace {
struct Range
{
    const char* figure;
    double low;
    double high;
};

// Wide on purpose: these bounds only keep out what no modem reports.
const Range Ranges[] = {
    { Rms, -1e6, 1e6 },
    { Level, -1e6, 1e6 },
    { L2rBitrate, 0, 1e7 },
    { R2lBitrate, 0, 1e7 },
    { PropagationTime, 1, 2e7 }, // 20 s: 30 km at 1500 m/s
    { SoundSpeed, 100, 3000 },
    { Distance, 0, 6e4 },
};

const Range* rangeOf(const char* figure)
{
    for (const Range& range : Ranges) {
        if (std::strcmp(range.figure, figure) == 0)
            return &range;
    }
    return nullptr;
}
} // namespace

bool isPlausible(const char* figure, double value)
{
    if (!qIsFinite(value))
        return false;
    const Range* range = rangeOf(figure);
    return !range || (value >= range->low && value <= range->high);
}

double highest(const char* figure)
{
    const Range* range = rangeOf(figure);
    return range ? range->high : 0;
}
} // namespace TrackingFigures
