// MonitorFromRect and GetMonitorInfo over the display's monitors.  A
// monitor's handle is its place in the display's list, counted from 1.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/api/win_api.h"
#include "platform/linux/window/window_objects.h"

namespace {

// The length two half-open spans share: 0..100 and 60..200 give 100 - 60 = 40. Spans that touch or
// lie apart give 0, never a negative length.
std::int64_t Overlap(std::int64_t lowA, std::int64_t highA, std::int64_t lowB, std::int64_t highB)
{
    const std::int64_t length = std::min(highA, highB) - std::max(lowA, lowB);
    return length > 0 ? length : 0;
}

// The empty distance between two spans, whichever comes first: 0..100 and 130..200 give 30.
// Touching or overlapping spans give 0.
std::int64_t Gap(std::int64_t lowA, std::int64_t highA, std::int64_t lowB, std::int64_t highB)
{
    if (highA <= lowB)
        return lowB - highA;
    if (highB <= lowA)
        return lowA - highB;
    return 0;
}

RECT AsRect(const platform::ScreenRect& r)
{
    return RECT {r.left, r.top, r.right, r.bottom};
}

// Counting from 1 keeps the first monitor's handle from being null, which means no monitor;
// GetMonitorInfo takes the 1 off again.
HMONITOR HandleOf(std::size_t index)
{
    return reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(index + 1));
}

} // namespace

HMONITOR MonitorFromRect(const RECT* lprc, DWORD dwFlags)
{
    const platform::DisplayBackend* display = platform::Display();
    if (!lprc || !display)
        return nullptr;
    const std::vector<platform::MonitorArea> monitors = display->Monitors();
    // Widened, so that no place the caller gives can overflow.
    const std::int64_t left = lprc->left;
    const std::int64_t top = lprc->top;
    const std::int64_t right = lprc->right;
    const std::int64_t bottom = lprc->bottom;
    // An index past the end stands for "no overlap found yet".
    std::size_t most = monitors.size();
    std::int64_t mostArea = 0;
    std::size_t nearest = 0;
    std::int64_t nearestDistance = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const platform::ScreenRect& m = monitors[i].bounds;
        // The product is 0 unless both axes overlap. An empty rectangle therefore shares area with
        // no monitor and is placed by distance or by the flag.
        const std::int64_t area = Overlap(left, right, m.left, m.right) * Overlap(top, bottom, m.top, m.bottom);
        if (area > mostArea) {
            mostArea = area;
            most = i;
        }
        const std::int64_t dx = Gap(left, right, m.left, m.right);
        const std::int64_t dy = Gap(top, bottom, m.top, m.bottom);
        // Squares sort as the distances do, so no root is needed: gaps of 30 and 40 give 2500. On
        // a tie the earlier monitor stays, as it does for the area.
        const std::int64_t distance = dx * dx + dy * dy;
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = i;
        }
    }
    if (most < monitors.size())
        return HandleOf(most);
    if (monitors.empty() || dwFlags == MONITOR_DEFAULTTONULL)
        return nullptr;
    // Reached only without any shared area. A flag other than "nearest" gives the first monitor,
    // the one GetMonitorInfo marks as primary.
    return HandleOf(dwFlags == MONITOR_DEFAULTTONEAREST ? nearest : 0);
}

BOOL GetMonitorInfo(HMONITOR hMonitor, MONITORINFO* lpmi)
{
    const platform::DisplayBackend* display = platform::Display();
    // The caller must fill in cbSize before the call; a smaller structure is refused before
    // anything is written to it.
    if (!display || !lpmi || lpmi->cbSize < sizeof(MONITORINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::vector<platform::MonitorArea> monitors = display->Monitors();
    const auto index = reinterpret_cast<std::uintptr_t>(hMonitor);
    if (index == 0 || index > monitors.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const platform::MonitorArea& monitor = monitors[index - 1];
    lpmi->rcMonitor = AsRect(monitor.bounds);
    lpmi->rcWork = AsRect(monitor.work);
    lpmi->dwFlags = index == 1 ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}
