// Where the main window opens for each stored place, on one monitor and on
// two with panels, what is written back, and the monitor services under it.
#include <gtest/gtest.h>

#include "app/window_place.h"
#include "platform/linux/headless/headless_backend.h"
#include "tests/support/window_mode.h"

namespace {

using platform::MonitorArea;
using platform::ScreenRect;

// Two monitors side by side: the primary one 1024 by 768 with a panel of 28
// at its foot, the second 1280 by 1024 to its right with a panel of 32 on
// top.
const std::vector<MonitorArea> kTwoMonitors {
    {ScreenRect {0, 0, 1024, 768}, ScreenRect {0, 0, 1024, 740}},
    {ScreenRect {1024, 0, 2304, 1024}, ScreenRect {1024, 32, 2304, 1024}},
};

TEST(MonitorFromRect, TakesTheMostOverlappedMonitorElseAsTheFlagsSay)
{
    platform::headless::Use(2304, 1024);
    platform::headless::UseMonitors(kTwoMonitors);
    struct Case {
        RECT rect;
        DWORD flags;
        int monitor; // 0 none, else its place in the list from 1
    };
    const Case cases[] = {
        {{10, 10, 320, 140}, MONITOR_DEFAULTTONULL, 1},
        {{900, 10, 1210, 140}, MONITOR_DEFAULTTONULL, 2}, // 124 wide on the first, 186 on the second
        {{800, 10, 1110, 140}, MONITOR_DEFAULTTONULL, 1}, // 224 wide on the first, 86 on the second
        {{3000, 100, 3310, 230}, MONITOR_DEFAULTTONULL, 0},
        {{3000, 100, 3310, 230}, MONITOR_DEFAULTTOPRIMARY, 1},
        {{3000, 100, 3310, 230}, MONITOR_DEFAULTTONEAREST, 2},
        {{-5000, 900, -4690, 1030}, MONITOR_DEFAULTTONEAREST, 1},
        {{100, 1500, 410, 1630}, MONITOR_DEFAULTTONEAREST, 1}, // 732 below the first; 614 and 476 off the second
        {{100, 5000, 410, 5130}, MONITOR_DEFAULTTONEAREST, 2}, // 4232 below the first; 614 and 3976 off the second
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, MONITOR_DEFAULTTONULL, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << " flags " << c.flags);
        HMONITOR monitor = MonitorFromRect(&c.rect, c.flags);
        if (c.monitor == 0) {
            EXPECT_EQ(monitor, nullptr);
            continue;
        }
        MONITORINFO info {};
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetMonitorInfo(monitor, &info));
        const MonitorArea& expected = kTwoMonitors[std::size_t(c.monitor - 1)];
        EXPECT_EQ(info.rcMonitor.left, expected.bounds.left);
        EXPECT_EQ(info.rcWork.top, expected.work.top);
        EXPECT_EQ(info.rcWork.bottom, expected.work.bottom);
        EXPECT_EQ(info.dwFlags, c.monitor == 1 ? MONITORINFOF_PRIMARY : 0u);
    }
    MONITORINFO info {};
    info.cbSize = sizeof info;
    EXPECT_FALSE(GetMonitorInfo(reinterpret_cast<HMONITOR>(std::uintptr_t(3)), &info));
    info.cbSize = 4;
    EXPECT_FALSE(GetMonitorInfo(MonitorFromRect(&cases[0].rect, 0), &info));
    platform::headless::Use();
}

class WindowPlaceTest : public WindowModeTest {};

TEST_F(WindowPlaceTest, AStoredPlaceIsKeptWhileTheWindowCanBeReachedElseItOpensOnTheNearestWorkArea)
{
    struct Case {
        const char* place; // the profile's x and y
        bool twoMonitors;
        int x, y; // where the window opens, and is written back
    };
    const Case cases[] = {
        // One screen of 1024 by 768, all of it work area.
        {"x=100\ny=200", false, 100, 200},
        {"x=-276\ny=-58", false, -276, -58},  // dragged off the top left corner: 34 by 72 still on it
        {"x=1000\ny=744", false, 1000, 744},  // 24 by 24 on it
        {"x=1001\ny=700", false, 714, 638},   // 23 wide: moved wholly onto it
        {"x=-287\ny=300", false, 0, 300},     // 23 wide at the left
        {"x=100\ny=-107", false, 100, 0},     // 23 high at the top
        {"x=100\ny=745", false, 100, 638},    // 23 high at the foot
        {"x=5000\ny=300", false, 714, 300},   // off the right
        {"x=-5000\ny=70000", false, 0, 638},  // off the left and the foot
        {"x=99999\ny=-99999", false, 714, 0}, // beyond 16 bits: no wrap to (-31073, 31073)
        {"x=-99999\ny=99999", false, 0, 638},
        {"x=-2147483648\ny=2147483647", false, 0, 638},
        // Two monitors with panels.
        {"x=1500\ny=500", true, 1500, 500},
        {"x=900\ny=300", true, 900, 300},    // across both
        {"x=100\ny=717", true, 100, 610},    // 23 above the first one's panel
        {"x=1500\ny=-200", true, 1500, 32},  // under the second one's panel
        {"x=1500\ny=2000", true, 1500, 894}, // below the second
        {"x=3000\ny=5", true, 1994, 32},     // right of the second
        {"x=-1000\ny=300", true, 0, 300},    // left of the first
        {"x=100\ny=1500", true, 100, 610},   // below the first, nearer to it than to the second
        {"x=100\ny=5000", true, 1024, 894},  // far below the first, nearer to the second
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        platform::headless::Use(c.twoMonitors ? 2304 : 1024, c.twoMonitors ? 1024 : 768);
        if (c.twoMonitors)
            platform::headless::UseMonitors(kTwoMonitors);
        WriteProfile(std::string("[Tunari Odelix]\n") + c.place + "\n");
        state = AppState {};
        shutDown = false;
        Start();
        int x = 0;
        int y = 0;
        ASSERT_TRUE(platform::headless::ShownAt(state.mainWindow, x, y));
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        PostMessage(state.mainWindow, WM_CLOSE, 0, 0);
        RunToExit();
        EXPECT_EQ(ProfileText(),
                  "[Tunari Odelix]\nx=" + std::to_string(c.x) + "\ny=" + std::to_string(c.y) + "\nh=-1\ne=0\nl=0\n");
    }
}

TEST(ReachablePlace, ASmallerWindowNeedsOnlyToLieWhollyOnTheWorkArea)
{
    platform::headless::Use(1024, 768);
    EXPECT_EQ(ReachablePlace(-6, 5, 30, 20).x, -6) << "24 of its 30 wide and all its 20 high on the screen";
    EXPECT_EQ(ReachablePlace(-7, 5, 30, 20).x, 0);
    EXPECT_EQ(ReachablePlace(1010, 758, 10, 10).y, 758) << "all of it on the screen";
    EXPECT_EQ(ReachablePlace(1015, 760, 10, 10).x, 1014);
    const POINT larger = ReachablePlace(3000, 3000, 2000, 1000);
    EXPECT_EQ(larger.x, 0) << "larger than the screen: its top left corner on it";
    EXPECT_EQ(larger.y, 0);
}

} // namespace
