// A display without a screen: the program's windows draw into frames that
// stay in memory, and input is queued by whoever drives it (the tests).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/api/win_user.h"
#include "platform/linux/window/display_backend.h"

namespace platform::headless {

// The pixels of a window as the display shows them, border included;
// 0x00RRGGBB.  At a scale above 1 each frame pixel is a block of them.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

struct HeadlessSurface {
    // Its place and size on the screen, in screen pixels.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int scale = 1;
    bool topmost = false;
    bool acceptsDrops = true;
    std::vector<std::uint32_t> shown;
    // The icon's pictures the desktop would show.
    std::vector<IconPicture> icon;
};

// Makes the headless display the one the window system opens.  Call before
// any window exists; the screen is width by height pixels, of a
// whole-number scale that the display tells (as an X screen's DPI does).
void Use(int screenWidth = 1024, int screenHeight = 768, int screenScale = 1);

// Gives the screen these monitors, the primary one first (until the next
// Use); without them the whole screen is one monitor and all work area.
void UseMonitors(std::vector<MonitorArea> monitors);

// Queues an event for the window system to take as it pumps its messages.
void Queue(BackendEvent event);
// The surface under a screen point (the topmost first, then the newest), or 0.
SurfaceId SurfaceAt(int x, int y);
// The surface with this id, or nullptr.
const HeadlessSurface* FindSurface(SurfaceId id);

// Called with every picture the display is given, as it is given.
using PresentObserver = std::function<void(HWND topLevel, const Picture& picture)>;
void OnPresent(PresentObserver observer);

// How the display's window manager treats the program's windows; none
// at first.
struct WindowManager {
    // The program's own moves of its windows leave them where they are
    // (sway and weston through Xwayland).
    bool refusesMoves = false;
    // A drag handed to it moves the window with the pointer until the left
    // button is let go, then reports the window's place.
    bool takesDrags = false;
};
void UseWindowManager(WindowManager manager);

} // namespace platform::headless
