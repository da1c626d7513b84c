// What the X11 test helpers share: the display connection, X errors that
// must not end the program, waiting with a deadline, and the XTest pointer.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace x11 {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A failure reported as exit status 2: bad arguments, no display, no XTest.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

struct XFreeDeleter {
    void operator()(void* data) const
    {
        if (data != nullptr)
            XFree(data);
    }
};
template <typename T> using XPtr = std::unique_ptr<T, XFreeDeleter>;

// Opens $DISPLAY and makes X errors non-fatal: windows come and go while
// they are looked at, and a failed request shows in its return value or in
// TakeError().
DisplayPtr OpenDisplay(bool needs_xtest);

// The code of the first X error since the last call, or 0.
int TakeError(Display* display);

void Sleep(milliseconds duration);

// Waits for the next event until the deadline; nothing if it passed first.
std::optional<XEvent> NextEvent(Display* display, Clock::time_point deadline);

// Real pointer motion through XTest: the server moves the pointer as a
// device would, unlike a warp, so everything that follows it sees it.
void MovePointer(Display* display, int x, int y);

struct Property {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    XPtr<unsigned char> data;
};

// The whole of a window property of any type; nothing when it is unset or
// the window is gone.
std::optional<Property> ReadProperty(Display* display, Window window, Atom name);

// The window's title as UTF-8: _NET_WM_NAME, else WM_NAME.
std::optional<std::string> WindowTitle(Display* display, Window window);

bool IsShown(Display* display, Window window);

// The shown windows that bypass the window manager (override-redirect),
// as menus do; topmost first.
std::vector<Window> ShownOverrideRedirectWindows(Display* display);

// Every window below the root, parents before their children.
std::vector<Window> AllWindows(Display* display);

// Whole numbers: ParseInt throws Failure naming what was expected; a window
// id is decimal or 0x hex.
int ParseInt(std::string_view text, std::string_view what);
std::optional<unsigned long> TryParseWindowId(std::string_view text);

} // namespace x11
