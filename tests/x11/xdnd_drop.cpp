// odelix_xdnd_drop [--vanish | --drop-anyway] [--past-proxy] [--pieces BYTES [--stall]] X Y FILE...:
// drops files on the window at X Y the way a file manager does, as an XDND
// source, so that the program under test gets them from its toolkit's drop
// support.
//
// With --vanish the source sends XdndEnter, XdndPosition and XdndDrop and
// is gone, its window destroyed, before the target can answer any of them,
// as a file manager that quits or crashes in the middle of a drop.
// With --drop-anyway a refused drag is dropped all the same, as some
// sources do, and the drop must be answered with an XdndFinished that
// refuses it too. With --past-proxy the messages go to the window itself,
// passing over its XdndProxy, as wlroots' X window manager sends them.
// With --pieces the list goes over in an INCR transfer, in pieces of that
// many bytes, as GTK hands over lists of more than 256 KiB; with --stall
// the source sends the first piece only, as one that hangs, and still
// waits for the drop to be finished.
//
// Every answer is checked by type and fields: XdndPosition is answered
// with XdndStatus, XdndDrop with XdndFinished, each naming the target
// window; a refusal names no action.
//
// Exit status: 0 the target took the files (with --vanish: the drop was
// sent), 1 it refused them, there was no target or it did not answer in
// time, 2 bad arguments or no display, 3 the target's answer broke the
// protocol.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "x11_tools.h"

using namespace x11;

namespace {

constexpr long kOurVersion = 5;
constexpr std::chrono::seconds kStatusTimeout {5};
constexpr std::chrono::seconds kFinishTimeout {10};

// An outcome for exit status 1.
class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An answer of the wrong type or with the wrong fields: exit status 3.
class Broken : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Atoms {
    explicit Atoms(Display* display)
    {
        const auto get = [display](const char* name) { return XInternAtom(display, name, False); };
        aware = get("XdndAware");
        proxy = get("XdndProxy");
        selection = get("XdndSelection");
        enter = get("XdndEnter");
        position = get("XdndPosition");
        status = get("XdndStatus");
        leave = get("XdndLeave");
        drop = get("XdndDrop");
        finished = get("XdndFinished");
        action_copy = get("XdndActionCopy");
        uri_list = get("text/uri-list");
        targets = get("TARGETS");
        timestamp = get("_ODELIX_XDND_TIMESTAMP");
        incr = get("INCR");
    }
    Atom aware, proxy, selection, enter, position, status, leave, drop, finished, action_copy, uri_list, targets,
        timestamp, incr;
};

class SourceWindow {
public:
    explicit SourceWindow(Display* display)
        : display_(display), window_(XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0))
    {
        XSelectInput(display, window_, PropertyChangeMask);
    }
    ~SourceWindow() { Destroy(); }
    SourceWindow(const SourceWindow&) = delete;
    SourceWindow& operator=(const SourceWindow&) = delete;

    Window get() const { return window_; }
    void Destroy()
    {
        if (window_ != None)
            XDestroyWindow(display_, window_);
        window_ = None;
    }

private:
    Display* display_;
    Window window_;
};

std::string FileUri(const std::filesystem::path& file)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string path = std::filesystem::absolute(file).lexically_normal().string();
    std::string uri = "file://";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/') {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0xF];
        }
    }
    return uri;
}

std::string UriList(const std::vector<std::string>& files)
{
    std::string list;
    for (const auto& file : files)
        list += FileUri(file) + "\r\n";
    return list;
}

// The server's time now, for the selection: the owner's time must not be
// later than the time the target asks for the data with.
Time ServerTime(Display* display, Window window, Atom scratch)
{
    XChangeProperty(display, window, scratch, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(display, window, PropertyChangeMask, &event);
    return event.xproperty.time;
}

std::optional<long> AwareVersion(Display* display, Window window, const Atoms& atoms)
{
    const auto aware = ReadProperty(display, window, atoms.aware);
    if (!aware || aware->type != XA_ATOM || aware->format != 32 || aware->count == 0)
        return std::nullopt;
    return reinterpret_cast<const long*>(aware->data.get())[0];
}

struct Target {
    Window window = None;
    long version = 0;
    // Where the messages go: the window itself, or the proxy it names.
    Window messages = None;
};

std::optional<Window> ProxyOf(Display* display, Window window, const Atoms& atoms)
{
    const auto proxy = ReadProperty(display, window, atoms.proxy);
    if (!proxy || proxy->type != XA_WINDOW || proxy->format != 32 || proxy->count == 0)
        return std::nullopt;
    return static_cast<Window>(reinterpret_cast<const long*>(proxy->data.get())[0]);
}

// A window's XdndProxy is taken when the proxy names itself as its own
// proxy; then the proxy's XdndAware counts.
void FollowProxy(Display* display, Target& target, const Atoms& atoms)
{
    target.messages = target.window;
    const auto proxy = ProxyOf(display, target.window, atoms);
    if (!proxy || ProxyOf(display, *proxy, atoms) != *proxy)
        return;
    const auto version = AwareVersion(display, *proxy, atoms);
    if (!version)
        return;
    target.messages = *proxy;
    target.version = *version;
}

// The deepest XdndAware window on the way down from the root to the point:
// with a window manager the aware window is the client inside its frame.
std::optional<Target> FindTarget(Display* display, int x, int y, const Atoms& atoms)
{
    const Window root = DefaultRootWindow(display);
    std::optional<Target> found;
    Window window = root;
    for (int depth = 0; depth < 64; ++depth) {
        Window child = None;
        int child_x = 0, child_y = 0;
        if (XTranslateCoordinates(display, root, window, x, y, &child_x, &child_y, &child) == 0 || child == None)
            break;
        window = child;
        if (const auto version = AwareVersion(display, window, atoms))
            found = Target {window, *version};
    }
    return found;
}

// Sends to `to` a message about the target window; false when it is gone.
bool Send(Display* display, Window to, Window target, Atom type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, to, False, NoEventMask, &event);
    return TakeError(display) == 0;
}

struct Options {
    bool vanish = false;
    bool drop_anyway = false;
    bool past_proxy = false;
    // 0: the whole list at once.
    long pieces = 0;
    bool stall = false;
};

// An INCR transfer under way: the next piece goes when the requestor has
// deleted the last.
struct Incremental {
    Window requestor = None;
    Atom property = None;
    std::size_t sent = 0;
    bool done = false;
};

class Drag {
public:
    Drag(Display* display, const Atoms& atoms, std::string uri_list, Options options)
        : display_(display), atoms_(atoms), source_(display), uri_list_(std::move(uri_list)), options_(options)
    {
    }

    void Run(int x, int y);
    void RunAndVanish(int x, int y);

private:
    // Owns the selection and finds the target at the point; returns the
    // XDND version both sides speak.
    long Begin(int x, int y);
    void Serve(const XSelectionRequestEvent& request);
    void ServeNextPiece(const XPropertyEvent& deleted);
    // The target's next XdndStatus or XdndFinished, serving the selection
    // meanwhile; nothing when the deadline passed first.
    std::optional<XClientMessageEvent> NextAnswer(Clock::time_point deadline);
    std::string Name(Atom atom) const;
    void Message(Atom type, long l1, long l2, long l3, long l4)
    {
        if (!Send(display_, target_.messages, target_.window, type, Long(source_.get()), l1, l2, l3, l4))
            throw Refused("the target window went away");
    }
    void Leave() { Send(display_, target_.messages, target_.window, atoms_.leave, Long(source_.get()), 0, 0, 0, 0); }
    static long Long(unsigned long value) { return static_cast<long>(value); }

    Display* display_;
    const Atoms& atoms_;
    SourceWindow source_;
    std::string uri_list_;
    Options options_;
    Target target_;
    Time time_ = CurrentTime;
    Incremental incremental_;
};

long Drag::Begin(int x, int y)
{
    // Without INCR transfers the whole list must fit in one request.
    const long max_request =
        XExtendedMaxRequestSize(display_) > 0 ? XExtendedMaxRequestSize(display_) : XMaxRequestSize(display_);
    if (options_.pieces == 0 && static_cast<long>(uri_list_.size()) > max_request * 4 - 1024)
        throw Failure("too many files for one transfer");

    time_ = ServerTime(display_, source_.get(), atoms_.timestamp);
    XSetSelectionOwner(display_, atoms_.selection, source_.get(), time_);
    if (XGetSelectionOwner(display_, atoms_.selection) != source_.get())
        throw Failure("cannot own the XdndSelection selection");

    MovePointer(display_, x, y);
    const auto target = FindTarget(display_, x, y, atoms_);
    if (!target)
        throw Refused("no XdndAware window at " + std::to_string(x) + "," + std::to_string(y));
    target_ = *target;
    if (options_.past_proxy)
        target_.messages = target_.window;
    else
        FollowProxy(display_, target_, atoms_);
    return std::min(kOurVersion, target_.version);
}

std::string Drag::Name(Atom atom) const
{
    if (atom == None)
        return "None";
    const XPtr<char> name(XGetAtomName(display_, atom));
    TakeError(display_);
    return name ? name.get() : "atom " + std::to_string(atom);
}

std::optional<XClientMessageEvent> Drag::NextAnswer(Clock::time_point deadline)
{
    for (;;) {
        const auto event = NextEvent(display_, deadline);
        if (!event)
            return std::nullopt;
        if (event->type == SelectionRequest) {
            Serve(event->xselectionrequest);
        } else if (event->type == PropertyNotify) {
            ServeNextPiece(event->xproperty);
        } else if (event->type == SelectionClear && event->xselectionclear.selection == atoms_.selection) {
            throw Refused("lost the XdndSelection selection before the drop finished");
        } else if (event->type == ClientMessage) {
            const XClientMessageEvent& message = event->xclient;
            if (message.message_type != atoms_.status && message.message_type != atoms_.finished)
                throw Broken("the target sent " + Name(message.message_type) + " to the drag source");
            if (message.format != 32 || static_cast<Window>(message.data.l[0]) != target_.window)
                throw Broken(Name(message.message_type) + " names window " + std::to_string(message.data.l[0]) +
                             ", not the target " + std::to_string(target_.window));
            return message;
        }
    }
}

void Drag::Run(int x, int y)
{
    const long version = Begin(x, y);

    // Three types or fewer go in the message itself (bit 0 of l[1] clear).
    Message(atoms_.enter, version << 24, Long(atoms_.uri_list), 0, 0);
    Message(atoms_.position, 0, (long {x} << 16) | y, Long(time_), Long(atoms_.action_copy));

    const auto status = NextAnswer(Clock::now() + kStatusTimeout);
    if (!status) {
        Leave();
        throw Refused("the target did not answer the drag (no XdndStatus)");
    }
    if (status->message_type != atoms_.status)
        throw Broken("the target answered XdndPosition with " + Name(status->message_type) + ", not XdndStatus");
    const bool accepted = (status->data.l[1] & 1) != 0;
    if (!accepted) {
        if (status->data.l[4] != None)
            throw Broken("XdndStatus refused the files with the action " + Name(status->data.l[4]) + ", not None");
        if (!options_.drop_anyway) {
            Leave();
            throw Refused("the target refused the files (XdndStatus without accept)");
        }
    }

    Message(atoms_.drop, 0, Long(time_), 0, 0);

    const auto finish_by = Clock::now() + kFinishTimeout;
    for (;;) {
        const auto answer = NextAnswer(finish_by);
        if (!answer)
            throw Refused("the target did not finish the drop (no XdndFinished)");
        // Targets that took the drag may send XdndStatus again while they
        // read the data; one that refused it has nothing more to say.
        if (answer->message_type == atoms_.status && accepted)
            continue;
        if (answer->message_type != atoms_.finished)
            throw Broken("the target answered XdndDrop with " + Name(answer->message_type) + ", not XdndFinished");
        // Before version 5 XdndFinished carries no verdict.
        const bool taken = version < 5 || (answer->data.l[1] & 1) != 0;
        if (version >= 5 && !taken && answer->data.l[2] != None)
            throw Broken("XdndFinished refused the drop with the action " + Name(answer->data.l[2]) + ", not None");
        if (!accepted && taken)
            throw Broken("XdndFinished took a drop that XdndStatus had refused");
        if (!accepted)
            throw Refused(
                "the target refused the files (XdndStatus without accept) and the drop made all the same "
                "(XdndFinished without accept)");
        if (!taken)
            throw Refused("the target did not take the files (XdndFinished without accept)");
        return;
    }
}

void Drag::RunAndVanish(int x, int y)
{
    const long version = Begin(x, y);
    // While the server is grabbed it serves this connection alone: the
    // target's answers are handled only after the source window is gone.
    XGrabServer(display_);
    Message(atoms_.enter, version << 24, Long(atoms_.uri_list), 0, 0);
    Message(atoms_.position, 0, (long {x} << 16) | y, Long(time_), Long(atoms_.action_copy));
    Message(atoms_.drop, 0, Long(time_), 0, 0);
    source_.Destroy();
    XUngrabServer(display_);
    XSync(display_, False);
}

void Drag::Serve(const XSelectionRequestEvent& request)
{
    XEvent reply {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display_;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    // Old clients leave the property to the owner.
    const Atom property = request.property != None ? request.property : request.target;
    if (request.selection == atoms_.selection && request.target == atoms_.uri_list && options_.pieces > 0) {
        // The pieces follow as the requestor deletes the property.
        XSelectInput(display_, request.requestor, PropertyChangeMask);
        const long size = static_cast<long>(uri_list_.size());
        XChangeProperty(display_, request.requestor, property, atoms_.incr, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        incremental_ = Incremental {request.requestor, property};
        reply.xselection.property = property;
    } else if (request.selection == atoms_.selection && request.target == atoms_.uri_list) {
        XChangeProperty(display_, request.requestor, property, atoms_.uri_list, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uri_list_.data()), static_cast<int>(uri_list_.size()));
        reply.xselection.property = property;
    } else if (request.selection == atoms_.selection && request.target == atoms_.targets) {
        const long targets[] = {Long(atoms_.targets), Long(atoms_.uri_list)};
        XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(targets), 2);
        reply.xselection.property = property;
    }
    XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
    // A requestor that is gone by now is not ours to mind.
    TakeError(display_);
}

void Drag::ServeNextPiece(const XPropertyEvent& deleted)
{
    Incremental& incr = incremental_;
    if (deleted.window != incr.requestor || deleted.atom != incr.property || deleted.state != PropertyDelete ||
        incr.done)
        return;
    if (options_.stall && incr.sent > 0)
        return;
    // The last piece is an empty one.
    const std::size_t length = std::min(uri_list_.size() - incr.sent, static_cast<std::size_t>(options_.pieces));
    XChangeProperty(display_, incr.requestor, incr.property, atoms_.uri_list, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(uri_list_.data() + incr.sent), static_cast<int>(length));
    incr.sent += length;
    incr.done = length == 0;
    TakeError(display_);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        Options options;
        int first = 1;
        for (; first < argc && std::string_view(argv[first]).starts_with("--"); ++first) {
            const std::string_view option = argv[first];
            if (option == "--vanish")
                options.vanish = true;
            else if (option == "--drop-anyway")
                options.drop_anyway = true;
            else if (option == "--past-proxy")
                options.past_proxy = true;
            else if (option == "--stall")
                options.stall = true;
            else if (option == "--pieces" && first + 1 < argc)
                options.pieces = ParseInt(argv[++first], "BYTES");
            else
                throw Failure("unknown option " + std::string(option));
        }
        if (argc < first + 3 || (options.vanish && options.drop_anyway) || options.pieces < 0 ||
            (options.stall && options.pieces == 0)) {
            std::cerr << "usage: odelix_xdnd_drop [--vanish | --drop-anyway] [--past-proxy] [--pieces BYTES [--stall]] "
                         "X Y FILE...\n";
            return 2;
        }
        const int x = ParseInt(argv[first], "X");
        const int y = ParseInt(argv[first + 1], "Y");
        const std::vector<std::string> files(argv + first + 2, argv + argc);
        const DisplayPtr display = OpenDisplay(true);
        const Atoms atoms(display.get());
        Drag drag(display.get(), atoms, UriList(files), options);
        if (options.vanish)
            drag.RunAndVanish(x, y);
        else
            drag.Run(x, y);
        return 0;
    } catch (const Refused& refused) {
        std::cerr << "odelix_xdnd_drop: " << refused.what() << '\n';
        return 1;
    } catch (const Broken& broken) {
        std::cerr << "odelix_xdnd_drop: " << broken.what() << '\n';
        return 3;
    } catch (const std::exception& error) {
        std::cerr << "odelix_xdnd_drop: " << error.what() << '\n';
        return 2;
    }
}
