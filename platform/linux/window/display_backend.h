// What the window system needs of a display: one small table of functions,
// one table a backend (SDL2 on a desktop, headless for tests).
//
// Places and points are the screen's own pixels.  The window system draws
// every window at 96 DPI; on a screen of a higher whole-number scale s the
// display shows each of its pixels as an s-by-s block, so that a window of
// 310 by 130 frame pixels covers 310 s by 130 s pixels of the screen.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

// A top-level window as the display knows it; 0 is none.
using SurfaceId = std::uint32_t;

struct SurfaceShape {
    std::string title; // UTF-8
    // The place on the screen, in screen pixels.
    int x = 0;
    int y = 0;
    // The size of the frame; the surface is `scale` times as wide and high.
    int width = 0;
    int height = 0;
    int scale = 1;
    bool topmost = false;
    // A pop-up menu: placed exactly, outside any window manager's care.
    bool popupMenu = false;
};

enum class BackendEventKind {
    MouseButton,  // a button pressed or released at (x, y) on the screen
    MouseMotion,  // the pointer moved to (x, y)
    Key,          // a key pressed or released
    CloseRequest, // the user asked to close the surface (window manager, signal)
    Drop,         // files dropped on the surface; none when their list could not be read
    Exposed,      // the display lost the surface's pixels: paint it again
    Moved,        // the surface now stands at (x, y)
    FocusGained,  // the surface takes keyboard input
    CaptureLost,  // the surface given CaptureOutside lost the pointer or the focus left the program
};

enum class MouseButton { Left = 1, Middle = 2, Right = 3 };

struct BackendEvent {
    BackendEventKind kind = BackendEventKind::MouseMotion;
    SurfaceId surface = 0; // 0: the window system's active window
    int x = 0;
    int y = 0;
    MouseButton button = MouseButton::Left;
    bool down = false;
    unsigned virtualKey = 0; // Windows virtual-key code
    bool alt = false;
    std::vector<std::string> files; // file system names, as the system gives them
};

// One picture of a window's icon, `size` by `size` pixels of 0xAARRGGBB.
struct IconPicture {
    int size = 0;
    std::vector<std::uint32_t> pixels;
};

// A rectangle of the screen, right and bottom outside it.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// One monitor of the screen: all of it, and the part of it that windows
// are given (without the desktop's panels and docks).
struct MonitorArea {
    ScreenRect bounds;
    ScreenRect work;
};

struct PointerState {
    int x = 0;
    int y = 0;
    bool leftDown = false;
    bool rightDown = false;
};

struct DisplayBackend {
    const char* name;
    // Connects to the display; on failure `error` says why.
    bool (*Open)(std::string& error);
    void (*Close)();
    void (*ScreenSize)(int& width, int& height);
    // The whole-number scale of the screen as the display tells it (from
    // its DPI); 1 where it tells none.
    int (*ScreenScale)();
    // The monitors of the screen, the primary one first; never none.
    std::vector<MonitorArea> (*Monitors)();
    SurfaceId (*CreateSurface)(const SurfaceShape& shape);
    void (*DestroySurface)(SurfaceId surface);
    void (*SetTitle)(SurfaceId surface, const std::string& title);
    void (*Move)(SurfaceId surface, int x, int y);
    // Where the display has the surface; false when it cannot tell.
    bool (*Position)(SurfaceId surface, int& x, int& y);
    void (*SetTopmost)(SurfaceId surface, bool topmost);
    // The pictures the desktop shows for the surface in its window lists,
    // one for each size it may want.
    void (*SetIcon)(SurfaceId surface, const std::vector<IconPicture>& pictures);
    void (*Raise)(SurfaceId surface);
    // Shows width * height frame pixels (0x00RRGGBB) on the surface at
    // once, each as a block of the surface's scale.
    void (*Present)(SurfaceId surface, const std::uint32_t* pixels, int width, int height);
    // The next waiting event, without waiting; false when there is none.
    bool (*NextEvent)(BackendEvent& event);
    // Waits until an event is waiting, one of the descriptors is readable
    // or the time has passed.
    void (*WaitEvent)(int milliseconds, std::span<const int> wakeDescriptors);
    PointerState (*Pointer)();
    // Sends every press and release of the mouse, also outside the
    // program's windows, and the keyboard, to the program while a pop-up
    // menu is open on the surface; 0 ends that.
    void (*CaptureOutside)(SurfaceId surface);
    // Whether files dropped on the surface are taken; a surface that takes
    // none tells the drag source so, and its cursor shows it.
    void (*SetDropTarget)(SurfaceId surface, bool accepts);
    // Hands a drag of the surface with the left button, which went down at
    // (x, y) on the screen, to the display's window manager, which moves
    // the surface while the button is held; false when none does, and the
    // window system moves it itself.  The place follows as Moved.
    bool (*BeginSystemMove)(SurfaceId surface, int x, int y);
};

const DisplayBackend& SdlBackend();

// The backend the window system opens on first use (SDL unless a test
// chose otherwise before any window exists).
void SelectDisplayBackend(const DisplayBackend& backend);

} // namespace platform
