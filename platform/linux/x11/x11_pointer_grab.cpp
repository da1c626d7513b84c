#include "platform/linux/x11/x11_pointer_grab.h"

#include <SDL.h>

#include "platform/linux/x11/x11_window_manager.h"

namespace platform::x11 {

Focus CurrentFocus(::Display* display)
{
    if (!display)
        return Focus {};
    Focus focus {display, None};
    int revert = 0;
    XGetInputFocus(display, &focus.window, &revert);
    return focus;
}

void KeepFocusFrom(::Display* display, Window menu, const Focus& before)
{
    if (!before.display || before.window == None || before.window == PointerRoot)
        return;
    Window now = None;
    int revert = 0;
    XGetInputFocus(display, &now, &revert);
    if (now == menu) {
        XSetInputFocus(display, before.window, RevertToParent, CurrentTime);
        XFlush(display);
    }
}

// Grabs the pointer for the surface; false when it cannot be had.
bool MenuGrab::GrabPointer(SurfaceId id)
{
    ::Display* display = nullptr;
    Window window = 0;
    if (!windows_.windowOf(id, display, window))
        return false;
    constexpr unsigned kPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    const bool grabbed = XGrabPointer(display, window, True, kPointerEvents, GrabModeAsync, GrabModeAsync, None, None,
                                      CurrentTime) == GrabSuccess;
    XFlush(display);
    return grabbed;
}

void MenuGrab::CaptureOutside(SurfaceId id)
{
    ::Display* display = nullptr;
    Window window = 0;
    if (holder_ && windows_.windowOf(holder_, display, window)) {
        XUngrabPointer(display, CurrentTime);
        XUngrabKeyboard(display, CurrentTime);
        XFlush(display);
        // SDL's own reports of the presses the menu took raw (the one that
        // ended it among them) would otherwise reach the windows below.
        SDL_FlushEvents(SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP);
    }
    holder_ = 0;
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    if (!id || !windows_.windowOf(id, display, window))
        return;
    // A grab fails while another program holds one (or the window is not
    // yet on the screen); it is tried again for a little while.
    constexpr int kAttempts = 250;
    bool grabbed = GrabPointer(id);
    for (int attempt = 0; attempt < kAttempts && !grabbed; ++attempt) {
        SDL_Delay(2);
        grabbed = GrabPointer(id);
    }
    lost_ = !grabbed;
    XGrabKeyboard(display, window, True, GrabModeAsync, GrabModeAsync, CurrentTime);
    XFlush(display);
    holder_ = id;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool MenuGrab::TakeLost(BackendEvent& out)
{
    if (!lost_ || !holder_)
        return false;
    lost_ = false;
    out = BackendEvent {};
    out.kind = BackendEventKind::CaptureLost;
    out.surface = holder_;
    return true;
}

bool MenuGrab::Translate(const XEvent& in, BackendEvent& out)
{
    switch (in.type) {
    case ButtonPress:
    case ButtonRelease:
        // A grab taken while a button was held (the right button that
        // opened the menu) ends when it is let go, as X ends the implicit
        // grab of a press; it is taken anew.
        if (in.type == ButtonRelease && !GrabPointer(holder_)) {
            out.kind = BackendEventKind::CaptureLost;
            out.surface = holder_;
            return true;
        }
        if (in.xbutton.button > Button3)
            return false;
        out.kind = BackendEventKind::MouseButton;
        out.down = in.type == ButtonPress;
        out.button = in.xbutton.button == Button1 ? MouseButton::Left
            : in.xbutton.button == Button3        ? MouseButton::Right
                                                  : MouseButton::Middle;
        out.x = in.xbutton.x_root;
        out.y = in.xbutton.y_root;
        out.surface = windows_.surfaceOf(in.xbutton.window);
        return true;
    case FocusOut:
        // The focus going elsewhere (a click on another program, or on a
        // Wayland desktop's own windows, which no X grab sees) ends the
        // menu; the grab's own moves of the focus do not.
        if (in.xfocus.mode != NotifyNormal && in.xfocus.mode != NotifyWhileGrabbed)
            return false;
        if (!FocusLeftProgram(in.xfocus.display, [this](Window w) { return windows_.surfaceOf(w) != 0; }))
            return false;
        out.kind = BackendEventKind::CaptureLost;
        out.surface = holder_;
        return true;
    default:
        return false;
    }
}

} // namespace platform::x11
