#include "platform/linux/x11/x11_window_manager.h"

#include <X11/Xatom.h>

#include <memory>
#include <span>

#include "platform/linux/x11/x11_errors.h"

namespace platform::x11 {
namespace {

// _NET_WM_MOVERESIZE's direction for a move with the pointer, and the
// source of the request: an ordinary program.
constexpr long kMoveResizeMove = 8;
constexpr long kSourceApplication = 1;

struct FreeXData {
    void operator()(unsigned char* data) const { XFree(data); }
};

// A property of 32-bit items (ATOM, WINDOW) as Xlib hands it: in longs.
class LongProperty {
public:
    LongProperty(::Display* display, Window window, Atom property, Atom type)
    {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        constexpr long kMostItems = 1024;
        const IgnoringErrors gone(display);
        if (XGetWindowProperty(display, window, property, 0, kMostItems, False, type, &actualType, &format, &count,
                               &after, &data) == Success) {
            data_.reset(data);
            if (actualType == type && format == 32)
                count_ = count;
        }
    }

    std::span<const long> Items() const { return {reinterpret_cast<const long*>(data_.get()), count_}; }

private:
    std::unique_ptr<unsigned char, FreeXData> data_;
    std::size_t count_ = 0;
};

// The window a running EWMH window manager names on the root and on
// itself; None when there is none (or only what one left behind).
Window SupportingWindow(::Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const LongProperty onRoot(display, DefaultRootWindow(display), check, XA_WINDOW);
    if (onRoot.Items().empty())
        return None;
    const auto window = static_cast<Window>(onRoot.Items().front());
    const LongProperty onItself(display, window, check, XA_WINDOW);
    return !onItself.Items().empty() && static_cast<Window>(onItself.Items().front()) == window ? window : None;
}

} // namespace

bool PlaceOnScreen(::Display* display, Window window, int& x, int& y)
{
    Window child = None;
    return XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0;
}

bool WindowManagerMoves(::Display* display)
{
    if (SupportingWindow(display) == None)
        return false;
    const Atom moveResize = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
    const LongProperty supported(display, DefaultRootWindow(display), XInternAtom(display, "_NET_SUPPORTED", False),
                                 XA_ATOM);
    for (const long atom : supported.Items())
        if (static_cast<Atom>(atom) == moveResize)
            return true;
    return false;
}

bool HandMoveToWindowManager(::Display* display, Window window, int rootX, int rootY)
{
    if (!WindowManagerMoves(display))
        return false;
    // A button let go before the window manager takes over would leave it
    // moving the window until the next click.
    Window root = None;
    Window child = None;
    int x = 0;
    int y = 0;
    unsigned buttons = 0;
    if (!XQueryPointer(display, window, &root, &child, &x, &y, &x, &y, &buttons) || !(buttons & Button1Mask))
        return false;
    // The window manager grabs the pointer itself; the press's hold on it
    // must be given up first.
    XUngrabPointer(display, CurrentTime);
    XEvent request {};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = rootX;
    request.xclient.data.l[1] = rootY;
    request.xclient.data.l[2] = kMoveResizeMove;
    request.xclient.data.l[3] = Button1;
    request.xclient.data.l[4] = kSourceApplication;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(display);
    return true;
}

} // namespace platform::x11
