#include "Backoff.h"

#include <algorithm>

int Backoff::nextMs()
{
    const int now = delayMs;
    delayMs = std::min(delayMs * 2, LastMs);
    return now;
}
