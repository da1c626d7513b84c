/*
 * Wraps the Xlib calls the X11 helpers need so that failures come back as values or as a thrown
 * Failure. OpenDisplay() installs an error handler that only notes the first error code, and
 * TakeError() syncs, returns that code and clears it. The note is shared by the whole process, so
 * an error stays there until someone takes it. Window searches build on AllWindows(), and titles
 * on ReadProperty(), whose results own the memory Xlib allocated.
 */
#include "x11_tools.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <thread>

namespace x11 {

namespace {

// Xlib's error handler is process-wide and takes no context.
int first_error = 0;

// Keeps the first code only, as later errors often follow from it. X error codes start at 1, so 0
// can stand for none; Xlib ignores the return value.
int RecordError(Display*, XErrorEvent* error)
{
    if (first_error == 0)
        first_error = error->error_code;
    return 0;
}

// Latin-1 bytes equal their code points, so those from 0x80 up take two bytes in UTF-8: 0xE9
// becomes 0xC3 0xA9.
std::string Latin1ToUtf8(const unsigned char* text, unsigned long length)
{
    std::string utf8;
    for (unsigned long i = 0; i < length; ++i) {
        const unsigned char c = text[i];
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

} // namespace

DisplayPtr OpenDisplay(bool needs_xtest)
{
    const char* name = std::getenv("DISPLAY");
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display)
        throw Failure(std::string("cannot open display ") + (name != nullptr ? name : "(DISPLAY is unset)"));
    // Replaces the handler for every connection in the process, and it stays after this display is
    // closed.
    XSetErrorHandler(RecordError);
    if (needs_xtest) {
        int event_base = 0, error_base = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display.get(), &event_base, &error_base, &major, &minor))
            throw Failure("the X server has no XTEST extension");
    }
    return display;
}

int TakeError(Display* display)
{
    // Without the round trip, errors of requests still buffered or under way would be missed and
    // turn up in a later call.
    XSync(display, False);
    const int error = first_error;
    first_error = 0;
    return error;
}

void Sleep(milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

// Events already queued are returned even when the deadline has passed, since the time is looked
// at only while none is pending. XPending also flushes the requests, so the server can answer them
// during the wait.
std::optional<XEvent> NextEvent(Display* display, Clock::time_point deadline)
{
    while (XPending(display) == 0) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        // The cast drops fractions, so less than a millisecond left counts as passed.
        if (left <= 0)
            return std::nullopt;
        pollfd connection {ConnectionNumber(display), POLLIN, 0};
        // The cap keeps the value within int; after a timeout or a signal the loop simply looks
        // again.
        if (poll(&connection, 1, static_cast<int>(std::min<long long>(left, 1000))) < 0 && errno != EINTR)
            throw Failure("lost the X connection");
    }
    XEvent event;
    XNextEvent(display, &event);
    return event;
}

void MovePointer(Display* display, int x, int y)
{
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XSync(display, False);
}

std::optional<Property> ReadProperty(Display* display, Window window, Atom name)
{
    Property property;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length is in 32-bit units; this asks for everything at once.
    const int status = XGetWindowProperty(display, window, name, 0, 0x1FFFFFFF, False, AnyPropertyType, &property.type,
                                          &property.format, &property.count, &after, &data);
    // Taken over before the checks, so the early return frees it too. For format 32 Xlib delivers
    // an array of long, and count is in items, not bytes.
    property.data.reset(data);
    if (status != Success || property.type == None)
        return std::nullopt;
    return property;
}

std::optional<std::string> WindowTitle(Display* display, Window window)
{
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    // A _NET_WM_NAME of another type or format is passed over, and WM_NAME is tried instead.
    if (auto name = ReadProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False));
        name && name->type == utf8 && name->format == 8)
        return std::string(reinterpret_cast<const char*>(name->data.get()), name->count);

    auto name = ReadProperty(display, window, XA_WM_NAME);
    if (!name || name->format != 8)
        return std::nullopt;
    const auto* bytes = name->data.get();
    if (name->type == utf8)
        return std::string(reinterpret_cast<const char*>(bytes), name->count);
    if (name->type == XA_STRING)
        return Latin1ToUtf8(bytes, name->count);

    // COMPOUND_TEXT and the like: Xlib knows how to convert them.
    XTextProperty text {name->data.get(), name->type, name->format, name->count};
    char** list = nullptr;
    int count = 0;
    // Negative results are errors; a positive one counts characters that could not be converted,
    // and such a title is still used.
    if (Xutf8TextPropertyToTextList(display, &text, &list, &count) < Success || list == nullptr)
        return std::nullopt;
    std::string title = count > 0 ? list[0] : "";
    XFreeStringList(list);
    return title;
}

// IsViewable requires all ancestors to be mapped as well. A window that is gone gives false and
// leaves its error for TakeError().
bool IsShown(Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// The closing TakeError() also drops an error noted before the call, so a caller that needs it
// must take it first.
std::vector<Window> ShownOverrideRedirectWindows(Display* display)
{
    std::vector<Window> found;
    for (const Window window : AllWindows(display)) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable &&
            attributes.override_redirect)
            found.push_back(window);
    }
    // Windows gone between the listing and the look are no error.
    TakeError(display);
    return found;
}

// Pending windows are taken from the back: with A below B under the root, the list is B, A, A's
// children, then B's.
std::vector<Window> AllWindows(Display* display)
{
    std::vector<Window> windows;
    std::vector<Window> pending {DefaultRootWindow(display)};
    while (!pending.empty()) {
        const Window parent = pending.back();
        pending.pop_back();
        Window root = None, parents_parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        // The window went away since it was listed; it stays in the result, without children.
        if (XQueryTree(display, parent, &root, &parents_parent, &children, &count) == 0)
            continue;
        const XPtr<Window> owned(children);
        // Topmost first, so that the first match is the one on top.
        for (unsigned int i = count; i-- > 0;) {
            windows.push_back(children[i]);
            pending.push_back(children[i]);
        }
    }
    return windows;
}

// A minus sign is accepted, but a plus sign, leading blanks, an overflow or trailing text are not:
// "12px" stops at "p" and throws.
int ParseInt(std::string_view text, std::string_view what)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw Failure(std::string(what) + " must be a whole number, not \"" + std::string(text) + "\"");
    return value;
}

std::optional<unsigned long> TryParseWindowId(std::string_view text)
{
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Checked after the prefix is cut, so a bare "0x" is refused as well; "0x1f" gives 31.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace x11
