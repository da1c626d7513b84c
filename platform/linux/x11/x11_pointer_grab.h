// A pop-up menu's hold of the pointer and the keyboard on X, and the
// keyboard focus a menu hands back as it opens.  SDL reports no click
// outside its windows; a grab of the pointer brings them, with their true
// place in the raw X events.
#pragma once

#include <X11/Xlib.h>

#include "platform/linux/window/display_backend.h"

namespace platform::x11 {

// The window holding the X keyboard focus, and the display it is on.
struct Focus {
    ::Display* display = nullptr;
    Window window = None;
};

// The focus on display now; none without a display.
Focus CurrentFocus(::Display* display);

// Without a window manager SDL gives every window it shows the keyboard
// focus, to fall to nobody when that window goes away; a menu, which only
// grabs the keyboard while it is open, hands it straight back to where it
// was before the menu's window was made.
void KeepFocusFrom(::Display* display, Window menu, const Focus& before);

// How the grab finds the X window of a surface (false when it is none) and
// the surface of an X window (0 when it is none of ours).
struct SurfaceWindows {
    bool (*windowOf)(SurfaceId id, ::Display*& display, Window& window);
    SurfaceId (*surfaceOf)(Window window);
};

class MenuGrab {
public:
    explicit MenuGrab(SurfaceWindows windows) : windows_(windows) {}

    // The surface holding the grab; 0 when none.
    SurfaceId Holder() const { return holder_; }

    // Ends the grab held, then grabs the pointer and the keyboard for id
    // (none for 0); SDL's reports of X's raw events are on while it holds.
    void CaptureOutside(SurfaceId id);

    // A grab of the pointer that could not be had, reported once.
    bool TakeLost(BackendEvent& out);

    // The meaning of a raw X event while the grab is held; false when it
    // means nothing to the menu.
    bool Translate(const XEvent& in, BackendEvent& out);

private:
    bool GrabPointer(SurfaceId id);

    SurfaceWindows windows_;
    SurfaceId holder_ = 0;
    bool lost_ = false;
};

} // namespace platform::x11
