#include "platform/linux/x11/x11_drop_refusal.h"

#include <memory>
#include <set>

#include <X11/Xatom.h>

#include "platform/linux/x11/x11_errors.h"

namespace platform::x11 {
namespace {

constexpr long kXdndVersion = 5;

struct CloseDisplay {
    void operator()(::Display* display) const { XCloseDisplay(display); }
};

// A connection of its own, so that the messages for the proxy never pass
// through SDL.
struct Refusal {
    std::unique_ptr<::Display, CloseDisplay> display;
    Window proxy = None;
    Atom xdndProxy = None;
    Atom xdndEnter = None;
    Atom xdndLeave = None;
    Atom xdndPosition = None;
    Atom xdndStatus = None;
    Atom xdndDrop = None;
    Atom xdndFinished = None;
};

std::unique_ptr<Refusal>& TheRefusal()
{
    static std::unique_ptr<Refusal> refusal;
    return refusal;
}

Refusal* Open(const char* displayName)
{
    auto& refusal = TheRefusal();
    if (refusal)
        return refusal.get();
    std::unique_ptr<::Display, CloseDisplay> display(XOpenDisplay(displayName));
    if (!display)
        return nullptr;
    auto made = std::make_unique<Refusal>();
    ::Display* d = display.get();
    made->xdndProxy = XInternAtom(d, "XdndProxy", False);
    made->xdndEnter = XInternAtom(d, "XdndEnter", False);
    made->xdndLeave = XInternAtom(d, "XdndLeave", False);
    made->xdndPosition = XInternAtom(d, "XdndPosition", False);
    made->xdndStatus = XInternAtom(d, "XdndStatus", False);
    made->xdndDrop = XInternAtom(d, "XdndDrop", False);
    made->xdndFinished = XInternAtom(d, "XdndFinished", False);
    // Never mapped; a proxy names itself as its own proxy and is XDND aware.
    made->proxy = XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                                0, nullptr);
    const long version = kXdndVersion;
    XChangeProperty(d, made->proxy, XInternAtom(d, "XdndAware", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
    const long self = static_cast<long>(made->proxy);
    XChangeProperty(d, made->proxy, made->xdndProxy, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&self), 1);
    made->display = std::move(display);
    refusal = std::move(made);
    return refusal.get();
}

// Sends an answer to the drag source; a source that has gone meanwhile is
// no error of ours.
void Answer(const Refusal& refusal, Window source, Atom type, Window target)
{
    ::Display* d = refusal.display.get();
    XEvent reply {};
    reply.xclient.type = ClientMessage;
    reply.xclient.display = d;
    reply.xclient.window = source;
    reply.xclient.message_type = type;
    reply.xclient.format = 32;
    reply.xclient.data.l[0] = static_cast<long>(target);
    // l[1] bit 0 clear: not accepted; l[2] and l[3]: no rectangle; the
    // action None (0) in XdndStatus' l[4] and XdndFinished's l[2].
    const IgnoringErrors ignoring(d);
    XSendEvent(d, source, False, NoEventMask, &reply);
}

// Answers one drag message sent to the proxy or to a refusing window;
// false for any other message.
bool AnswerDragMessage(const Refusal& refusal, const XClientMessageEvent& message)
{
    if (message.format != 32)
        return false;
    const auto source = static_cast<Window>(message.data.l[0]);
    const Window target = message.window;
    if (message.message_type == refusal.xdndPosition)
        Answer(refusal, source, refusal.xdndStatus, target);
    else if (message.message_type == refusal.xdndDrop)
        Answer(refusal, source, refusal.xdndFinished, target);
    else if (message.message_type != refusal.xdndEnter && message.message_type != refusal.xdndLeave)
        return false;
    return true;
}

// The windows on SDL's connection that refuse drops.
std::set<Window>& RefusingWindows()
{
    static std::set<Window> windows;
    return windows;
}

} // namespace

void RefuseDrops(::Display* sdlDisplay, Window window, bool refuse)
{
    if (refuse)
        RefusingWindows().insert(window);
    else
        RefusingWindows().erase(window);
    Refusal* refusal = refuse ? Open(DisplayString(sdlDisplay)) : TheRefusal().get();
    if (!refusal)
        return;
    // A window SDL has just made reaches the server first.
    XSync(sdlDisplay, False);
    ::Display* d = refusal->display.get();
    const IgnoringErrors ignoring(d);
    if (refuse) {
        const long proxy = static_cast<long>(refusal->proxy);
        XChangeProperty(d, window, refusal->xdndProxy, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&proxy), 1);
    } else {
        XDeleteProperty(d, window, refusal->xdndProxy);
    }
}

int RefusalConnection()
{
    const auto& refusal = TheRefusal();
    return refusal ? ConnectionNumber(refusal->display.get()) : -1;
}

void AnswerRefusedDrags()
{
    const auto& refusal = TheRefusal();
    if (!refusal)
        return;
    ::Display* d = refusal->display.get();
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        // Sent to the proxy, addressed to the window the pointer is over.
        if (event.type == ClientMessage)
            AnswerDragMessage(*refusal, event.xclient);
    }
}

// Some drag sources (the X window manager of wlroots compositors, carrying
// a Wayland program's drag) send the drag messages to the window itself and
// pass over its XdndProxy; they are refused here too.
bool AnswerRefusedDrag(const XClientMessageEvent& message)
{
    const auto& refusal = TheRefusal();
    return refusal && RefusingWindows().count(message.window) && AnswerDragMessage(*refusal, message);
}

void ForgetWindow(Window window)
{
    RefusingWindows().erase(window);
}

void CloseDropRefusal()
{
    TheRefusal().reset();
}

} // namespace platform::x11
