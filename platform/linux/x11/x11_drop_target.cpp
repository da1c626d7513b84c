#include "platform/linux/x11/x11_drop_target.h"

#include <unistd.h>

#include <X11/Xatom.h>
// XESetWireToEvent, libX11's hook for extensions, which is declared only
// with the Display's insides (see the note on the hook below); the
// header's min and max macros would hide std's.
#include <X11/Xlibint.h>
#undef min
#undef max

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>

#include "platform/linux/x11/uri_list.h"
#include "platform/linux/x11/x11_drop_refusal.h"
#include "platform/linux/x11/x11_errors.h"

namespace platform::x11 {
namespace {

using Clock = std::chrono::steady_clock;

// A source that sends nothing for this long (no answer to the request for
// the list, no next piece of it) is given up, and told so.
constexpr std::chrono::milliseconds kGiveUpAfter {5000};
// Far more than any selection of files in a file manager; a list that
// grows past it is not taken.
constexpr std::size_t kMostListBytes = std::size_t {64} << 20;

struct CloseDisplay {
    void operator()(::Display* display) const { XCloseDisplay(display); }
};

struct FreeXData {
    void operator()(unsigned char* data) const { XFree(data); }
};
using XData = std::unique_ptr<unsigned char, FreeXData>;

struct Atoms {
    Atom enter = None;
    Atom position = None;
    Atom status = None;
    Atom leave = None;
    Atom drop = None;
    Atom finished = None;
    Atom typeList = None;
    Atom selection = None;
    Atom actionCopy = None;
    Atom uriList = None;
    Atom incr = None;
    // Where the source puts the list, on the window of our own.
    Atom property = None;
};

// A drag over one of the program's windows, from its XdndEnter on.
struct Drag {
    Window source = None;
    Window target = None;
    long version = 0;
    bool offersUriList = false;
    // The target's place on the screen, for XdndStatus.
    long place = 0;
    long size = 0;
};

// A dropped list being read.
struct Transfer {
    Window source = None;
    Window target = None;
    bool incremental = false;
    std::string list;
    Clock::time_point lastHeard;
};

struct Receiver {
    std::unique_ptr<::Display, CloseDisplay> display;
    // Never mapped: it asks for the lists and they are put on it.
    Window requestor = None;
    Atoms atoms;
    std::string hostName;
    std::optional<Drag> drag;
    std::optional<Transfer> transfer;
    std::deque<ReceivedDrop> done;
};

std::unique_ptr<Receiver>& TheReceiver()
{
    static std::unique_ptr<Receiver> receiver;
    return receiver;
}

long Long(unsigned long value)
{
    return static_cast<long>(value);
}

void OpenReceiver(const char* displayName)
{
    std::unique_ptr<::Display, CloseDisplay> display(XOpenDisplay(displayName));
    if (!display)
        return;
    auto made = std::make_unique<Receiver>();
    ::Display* d = display.get();
    const auto atom = [d](const char* name) { return XInternAtom(d, name, False); };
    Atoms& a = made->atoms;
    a.enter = atom("XdndEnter");
    a.position = atom("XdndPosition");
    a.status = atom("XdndStatus");
    a.leave = atom("XdndLeave");
    a.drop = atom("XdndDrop");
    a.finished = atom("XdndFinished");
    a.typeList = atom("XdndTypeList");
    a.selection = atom("XdndSelection");
    a.actionCopy = atom("XdndActionCopy");
    a.uriList = atom("text/uri-list");
    a.incr = atom("INCR");
    a.property = atom("_ODELIX_DROPPED_FILES");
    made->requestor = XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                                    CopyFromParent, 0, nullptr);
    // The pieces of a list come as changes of the property.
    XSelectInput(d, made->requestor, PropertyChangeMask);
    char host[256] {};
    if (gethostname(host, sizeof host - 1) == 0)
        made->hostName = host;
    XFlush(d);
    made->display = std::move(display);
    TheReceiver() = std::move(made);
}

// Sends a message about the target to the drag source; a source that has
// gone meanwhile is no error of ours.
void Send(const Receiver& r, Window source, Atom type, Window target, long l1, long l2, long l3, long l4)
{
    ::Display* d = r.display.get();
    XEvent message {};
    message.xclient.type = ClientMessage;
    message.xclient.display = d;
    message.xclient.window = source;
    message.xclient.message_type = type;
    message.xclient.format = 32;
    message.xclient.data.l[0] = Long(target);
    message.xclient.data.l[1] = l1;
    message.xclient.data.l[2] = l2;
    message.xclient.data.l[3] = l3;
    message.xclient.data.l[4] = l4;
    const IgnoringErrors ignoring(d);
    XSendEvent(d, source, False, NoEventMask, &message);
}

// Up to three types come in XdndEnter itself, more in the source's
// XdndTypeList (bit 0 of l[1] set).
bool OffersUriList(const Receiver& r, const XClientMessageEvent& enter)
{
    const Atom uriList = r.atoms.uriList;
    if ((enter.data.l[1] & 1) == 0)
        return std::any_of(enter.data.l + 2, enter.data.l + 5, [uriList](long type) { return Long(uriList) == type; });
    ::Display* d = r.display.get();
    const IgnoringErrors ignoring(d);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    constexpr long kMostTypes = 1024;
    const int read = XGetWindowProperty(d, static_cast<Window>(enter.data.l[0]), r.atoms.typeList, 0, kMostTypes, False,
                                        XA_ATOM, &type, &format, &count, &after, &data);
    const XData owned(data);
    if (read != Success || !data || type != XA_ATOM || format != 32)
        return false;
    // Xlib hands 32-bit items over as longs.
    const auto* types = reinterpret_cast<const unsigned long*>(data);
    return std::find(types, types + count, uriList) != types + count;
}

// The target's place and size, each as two 16-bit halves of a long.
void PlaceOf(const Receiver& r, Drag& drag)
{
    ::Display* d = r.display.get();
    const IgnoringErrors ignoring(d);
    XWindowAttributes attributes {};
    int x = 0;
    int y = 0;
    Window child = None;
    if (!XGetWindowAttributes(d, drag.target, &attributes) ||
        !XTranslateCoordinates(d, drag.target, DefaultRootWindow(d), 0, 0, &x, &y, &child))
        return;
    drag.place = (long {x & 0xFFFF} << 16) | (y & 0xFFFF);
    drag.size = (long {attributes.width & 0xFFFF} << 16) | (attributes.height & 0xFFFF);
}

bool Accepts(const Receiver& r, Window source, Window target)
{
    return r.drag && r.drag->source == source && r.drag->target == target && r.drag->offersUriList && !r.transfer;
}

void Finish(Receiver& r, bool accepted)
{
    const Transfer& transfer = *r.transfer;
    Send(r, transfer.source, r.atoms.finished, transfer.target, accepted ? 1 : 0,
         accepted ? Long(r.atoms.actionCopy) : Long(None), 0, 0);
    XFlush(r.display.get());
}

bool Exists(const Receiver& r, Window window)
{
    const IgnoringErrors ignoring(r.display.get());
    XWindowAttributes attributes {};
    return XGetWindowAttributes(r.display.get(), window, &attributes) != 0;
}

// A drop whose source has gone (a file manager that quit or crashed) ends
// with it; any other that cannot be read is reported.
void Fail(Receiver& r)
{
    // Looked at before the source hears of it: told, it may end at once.
    const bool sourceThere = Exists(r, r.transfer->source);
    Finish(r, false);
    if (sourceThere)
        r.done.push_back(ReceivedDrop {r.transfer->target, {}});
    r.transfer.reset();
    XDeleteProperty(r.display.get(), r.requestor, r.atoms.property);
}

void Complete(Receiver& r)
{
    std::vector<std::string> files = FileNamesOfUriList(r.transfer->list, r.hostName);
    // A list of no files (web links only) is no drop of files, as before.
    Finish(r, !files.empty());
    if (!files.empty())
        r.done.push_back(ReceivedDrop {r.transfer->target, std::move(files)});
    r.transfer.reset();
}

void StartTransfer(Receiver& r, const XClientMessageEvent& drop)
{
    ::Display* d = r.display.get();
    // Before version 1 XdndDrop carries no time.
    const Time time = r.drag->version >= 1 ? static_cast<Time>(drop.data.l[2]) : CurrentTime;
    XDeleteProperty(d, r.requestor, r.atoms.property);
    XConvertSelection(d, r.atoms.selection, r.atoms.uriList, r.atoms.property, r.requestor, time);
    XFlush(d);
    r.transfer = Transfer {r.drag->source, r.drag->target, false, {}, Clock::now()};
}

// Takes a drag message for one of the program's windows; false for any
// other message.
bool Receive(Receiver& r, const XClientMessageEvent& message)
{
    if (message.format != 32)
        return false;
    const Atoms& a = r.atoms;
    const auto source = static_cast<Window>(message.data.l[0]);
    const Window target = message.window;
    if (message.message_type == a.enter) {
        r.drag = Drag {source, target, static_cast<long>(static_cast<unsigned long>(message.data.l[1]) >> 24),
                       OffersUriList(r, message)};
        PlaceOf(r, *r.drag);
    } else if (message.message_type == a.position) {
        // Bit 1: XdndPosition on every move, so that a window that stops
        // taking files meanwhile (a box opened) is heard of at once.
        if (Accepts(r, source, target))
            Send(r, source, a.status, target, 1 | 2, r.drag->place, r.drag->size, Long(a.actionCopy));
        else
            Send(r, source, a.status, target, 0, 0, 0, Long(None));
        XFlush(r.display.get());
    } else if (message.message_type == a.drop) {
        if (Accepts(r, source, target)) {
            StartTransfer(r, message);
        } else {
            Send(r, source, a.finished, target, 0, Long(None), 0, 0);
            XFlush(r.display.get());
        }
        r.drag.reset();
    } else if (message.message_type == a.leave) {
        if (r.drag && r.drag->source == source)
            r.drag.reset();
    } else {
        return false;
    }
    return true;
}

enum class Piece { Read, Last, Incremental, Unreadable };

// Takes what the source has put on the property, deleting it: in an INCR
// transfer that asks for the next piece.
Piece TakePiece(Receiver& r)
{
    ::Display* d = r.display.get();
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    constexpr long kMostLongs = static_cast<long>(kMostListBytes / 4);
    const int read = XGetWindowProperty(d, r.requestor, r.atoms.property, 0, kMostLongs, True, AnyPropertyType, &type,
                                        &format, &count, &after, &data);
    const XData owned(data);
    if (read != Success)
        return Piece::Unreadable;
    if (type == r.atoms.incr)
        return Piece::Incremental;
    if (type == None || format != 8 || after > 0 || r.transfer->list.size() + count > kMostListBytes)
        return Piece::Unreadable;
    if (count == 0)
        return Piece::Last;
    r.transfer->list.append(reinterpret_cast<const char*>(data), count);
    return r.transfer->incremental ? Piece::Read : Piece::Last;
}

void TakeWhatCame(Receiver& r)
{
    switch (TakePiece(r)) {
    case Piece::Read:
        r.transfer->lastHeard = Clock::now();
        break;
    case Piece::Last:
        Complete(r);
        break;
    case Piece::Incremental:
        if (r.transfer->incremental) {
            Fail(r);
            break;
        }
        r.transfer->incremental = true;
        r.transfer->lastHeard = Clock::now();
        break;
    case Piece::Unreadable:
        Fail(r);
        break;
    }
}

void Handle(Receiver& r, const XEvent& event)
{
    if (!r.transfer)
        return;
    if (event.type == SelectionNotify) {
        const XSelectionEvent& notify = event.xselection;
        if (notify.requestor != r.requestor || notify.selection != r.atoms.selection || r.transfer->incremental)
            return;
        if (notify.property == None)
            Fail(r);
        else
            TakeWhatCame(r);
    } else if (event.type == PropertyNotify) {
        // The source has put the next piece in place.
        const XPropertyEvent& change = event.xproperty;
        if (r.transfer->incremental && change.window == r.requestor && change.atom == r.atoms.property &&
            change.state == PropertyNewValue)
            TakeWhatCame(r);
    }
}

// ---- the hook on SDL's connection ----
//
// The most fragile lines of the window system.  SDL offers no way to keep
// its own XDND code (which lost lists over 256 KiB in 2.26) from the drag
// messages sent to its windows, nor to answer a drag for a window that
// takes no files: SDL_SYSWMEVENT shows an event only after SDL has acted
// on it.  So the drag messages are taken out one step before SDL reads
// them: XESetWireToEvent replaces, for SDL's Display only, libX11's
// conversion of each ClientMessage from the bytes on the wire into an
// XEvent; a conversion that returns False keeps the event out of the queue
// SDL reads.  The previous conversion (libX11's own) is kept and called
// first, so every other client message reaches SDL unchanged.
//
// The filter runs inside libX11's reading of SDL's connection, with that
// Display locked: it answers only on the program's own other connections
// (the receiver's, the refusal's), never with a request on SDL's.
//
// What would break it, silently for the program (the drops would go back
// to SDL's own code, with its limits): SDL reading its events through XCB
// itself, or a libX11 that reads events past its wire-to-event table,
// bypass the hook; SDL opening another Display for its windows, or a
// second SDL_Init in one process (the hook is set once, on the first
// Display), leave the new one without it; another library setting the hook
// for ClientMessage later without calling on the one it replaces cuts the
// filter out.  The real-window tests under X (real_window, big_drop,
// busy_window, wayland_window) fail when the hook is not set.
using WireToEvent = Bool (*)(::Display*, XEvent*, xEvent*);
WireToEvent& SdlClientMessages()
{
    static WireToEvent convert = nullptr;
    return convert;
}

// Every client message that reaches SDL's connection passes here; the drag
// messages never reach SDL.
Bool FilterClientMessage(::Display* display, XEvent* event, xEvent* wire)
{
    const Bool converted = SdlClientMessages()(display, event, wire);
    if (!converted || event->type != ClientMessage)
        return converted;
    if (AnswerRefusedDrag(event->xclient))
        return False;
    const auto& receiver = TheReceiver();
    return receiver && Receive(*receiver, event->xclient) ? False : converted;
}

} // namespace

void InterceptDragMessages(::Display* sdlDisplay)
{
    if (SdlClientMessages())
        return;
    SdlClientMessages() = XESetWireToEvent(sdlDisplay, ClientMessage, FilterClientMessage);
    OpenReceiver(DisplayString(sdlDisplay));
}

int DropConnection()
{
    const auto& receiver = TheReceiver();
    return receiver ? ConnectionNumber(receiver->display.get()) : -1;
}

bool ReceiveDrops()
{
    const auto& receiver = TheReceiver();
    if (!receiver)
        return false;
    Receiver& r = *receiver;
    ::Display* d = r.display.get();
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        Handle(r, event);
    }
    if (r.transfer && Clock::now() - r.transfer->lastHeard >= kGiveUpAfter)
        Fail(r);
    return !r.done.empty();
}

bool TakeDrop(ReceivedDrop& drop)
{
    const auto& receiver = TheReceiver();
    if (!receiver || receiver->done.empty())
        return false;
    drop = std::move(receiver->done.front());
    receiver->done.pop_front();
    return true;
}

int MillisecondsUntilGiveUp()
{
    const auto& receiver = TheReceiver();
    if (!receiver || !receiver->transfer)
        return -1;
    const auto left = receiver->transfer->lastHeard + kGiveUpAfter - Clock::now();
    return static_cast<int>(std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
}

void CloseDropTarget()
{
    auto& receiver = TheReceiver();
    // The source of a list still being read hears that it was not taken.
    if (receiver && receiver->transfer)
        Finish(*receiver, false);
    receiver.reset();
}

} // namespace platform::x11
