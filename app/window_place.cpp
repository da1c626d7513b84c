#include "app/window_place.h"

#include <algorithm>
#include <cstdint>

namespace {

// How much of [low, high) lies within [areaLow, areaHigh).
std::int64_t Overlap(std::int64_t low, std::int64_t high, std::int64_t areaLow, std::int64_t areaHigh)
{
    return std::max<std::int64_t>(0, std::min(high, areaHigh) - std::max(low, areaLow));
}

// The start nearest to `start` at which `length` lies within [low, high),
// or low where it does not fit.
LONG Within(std::int64_t start, std::int64_t length, LONG low, LONG high)
{
    return static_cast<LONG>(std::max<std::int64_t>(low, std::min(start, std::int64_t(high) - length)));
}

} // namespace

POINT ReachablePlace(int x, int y, int width, int height)
{
    const POINT stored {x, y};
    const std::int64_t right = std::int64_t(x) + width;
    const std::int64_t bottom = std::int64_t(y) + height;
    // The rectangle for the search, kept within LONG's range.
    const RECT window {x, y, static_cast<LONG>(std::min<std::int64_t>(right, INT32_MAX)),
                       static_cast<LONG>(std::min<std::int64_t>(bottom, INT32_MAX))};
    HMONITOR monitor = MonitorFromRect(&window, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info {};
    info.cbSize = sizeof info;
    if (!monitor || !GetMonitorInfo(monitor, &info))
        return stored;
    const RECT& work = info.rcWork;
    const bool wideEnough = Overlap(x, right, work.left, work.right) >= std::min(width, kReachablePiece);
    const bool highEnough = Overlap(y, bottom, work.top, work.bottom) >= std::min(height, kReachablePiece);
    if (wideEnough && highEnough)
        return stored;
    return POINT {Within(x, width, work.left, work.right), Within(y, height, work.top, work.bottom)};
}
