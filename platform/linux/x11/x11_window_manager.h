// What the X server and its window manager say about a window: where it
// stands, and whether the window manager moves it on the program's behalf.
// A compositor's Xwayland (sway, weston) refuses a program's own moves of
// its windows but carries out a move it is handed.
#pragma once

#include <X11/Xlib.h>

namespace platform::x11 {

// Where the X server has window's top-left corner, in root coordinates;
// false when the window is gone.
bool PlaceOnScreen(::Display* display, Window window, int& x, int& y);

// Whether a running window manager carries out _NET_WM_MOVERESIZE.
bool WindowManagerMoves(::Display* display);

// Hands a drag of window with the left button, which went down at
// (rootX, rootY), to the window manager, which then follows the pointer
// until the button is let go; the program's hold of the pointer is given
// up for it.  False when there is no window manager that carries moves
// out, or the button is up already.
bool HandMoveToWindowManager(::Display* display, Window window, int rootX, int rootY);

// Whether the focus that `window` lost has left the program: it went to a
// window of another program, or to nobody.  `own` tells a window of ours.
template <typename Own> bool FocusLeftProgram(::Display* display, Own own)
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // PointerRoot: the keyboard goes wherever the pointer is, ours too.
    return focus != PointerRoot && (focus == None || !own(focus));
}

} // namespace platform::x11
