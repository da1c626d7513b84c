// odelix_xping WINDOW|TITLE SECONDS BOUND_MS: pings a window as a window
// manager does, with _NET_WM_PING every 100 ms for SECONDS seconds, and
// waits for each reply, which the client sends back to the root window.
//
// Prints how many pings went out, how many were answered and the longest
// wait. Exit status: 0 every ping was answered within BOUND_MS, 1 one was
// not (or the window does not take _NET_WM_PING), 2 bad arguments or no
// display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <string>

#include "x11_tools.h"

using namespace x11;

namespace {

constexpr milliseconds kInterval {100};
constexpr std::string_view kUsage = "usage: odelix_xping WINDOW|TITLE SECONDS BOUND_MS\n";

class UsageError : public Failure {
public:
    using Failure::Failure;
};

// An outcome for exit status 1.
class Unanswerable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Window FindWindow(Display* display, std::string_view window_or_title)
{
    if (const auto id = TryParseWindowId(window_or_title))
        return *id;
    for (const Window window : AllWindows(display)) {
        if (WindowTitle(display, window) == window_or_title && IsShown(display, window))
            return window;
    }
    throw Failure("no window titled \"" + std::string(window_or_title) + "\"");
}

bool TakesPing(Display* display, Window window, Atom protocols, Atom ping)
{
    const auto list = ReadProperty(display, window, protocols);
    if (!list || list->type != XA_ATOM || list->format != 32)
        return false;
    const auto* atoms = reinterpret_cast<const long*>(list->data.get());
    return std::find(atoms, atoms + list->count, static_cast<long>(ping)) != atoms + list->count;
}

class Pinger {
public:
    Pinger(Display* display, Window window, milliseconds bound)
        : display_(display),
          window_(window),
          root_(DefaultRootWindow(display)),
          bound_(bound),
          protocols_(XInternAtom(display, "WM_PROTOCOLS", False)),
          ping_(XInternAtom(display, "_NET_WM_PING", False))
    {
    }

    int Run(std::chrono::seconds length)
    {
        if (!TakesPing(display_, window_, protocols_, ping_))
            throw Unanswerable("the window's WM_PROTOCOLS does not list _NET_WM_PING");
        // The replies come to the root window; a window manager that
        // redirects there gets them too, and may ping on its own: only our
        // own timestamps count.
        XSelectInput(display_, root_, SubstructureNotifyMask);
        base_ = ServerTime();
        const auto end = Clock::now() + length;
        auto next = Clock::now();
        while (Clock::now() < end) {
            if (Clock::now() >= next) {
                Send();
                next += kInterval;
            }
            Receive(std::min(next, end));
            Overdue();
        }
        // The last pings have their full bound to be answered in.
        while (!waiting_.empty()) {
            Receive(waiting_.begin()->second + bound_);
            Overdue();
        }
        std::cout << "sent " << sent_ << ", answered " << answered_ << ", longest wait " << longest_.count() << " ms"
                  << (late_ > 0 ? ", " + std::to_string(late_) + " not answered within " +
                              std::to_string(bound_.count()) + " ms"
                                : "")
                  << std::endl;
        return late_ == 0 ? 0 : 1;
    }

private:
    // The server's time now, from a property change on a window of our own.
    Time ServerTime()
    {
        const Window scratch = XCreateSimpleWindow(display_, root_, -10, -10, 1, 1, 0, 0, 0);
        XSelectInput(display_, scratch, PropertyChangeMask);
        const Atom atom = XInternAtom(display_, "_ODELIX_XPING_TIMESTAMP", False);
        XChangeProperty(display_, scratch, atom, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent event;
        XWindowEvent(display_, scratch, PropertyChangeMask, &event);
        XDestroyWindow(display_, scratch);
        return event.xproperty.time;
    }

    void Send()
    {
        // Timestamps step on as the server's clock would, so that each is
        // unique and none lies before the last.
        const long stamp = static_cast<long>(base_ + static_cast<Time>(sent_) * kInterval.count());
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.display = display_;
        event.xclient.window = window_;
        event.xclient.message_type = protocols_;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(ping_);
        event.xclient.data.l[1] = stamp;
        event.xclient.data.l[2] = static_cast<long>(window_);
        XSendEvent(display_, window_, False, NoEventMask, &event);
        if (TakeError(display_) != 0)
            throw Unanswerable("the window went away");
        waiting_.emplace(stamp, Clock::now());
        ++sent_;
    }

    void Receive(Clock::time_point until)
    {
        while (const auto event = NextEvent(display_, until)) {
            if (event->type != ClientMessage || event->xclient.window != root_ ||
                event->xclient.message_type != protocols_ || event->xclient.format != 32 ||
                static_cast<Atom>(event->xclient.data.l[0]) != ping_ ||
                static_cast<Window>(event->xclient.data.l[2]) != window_)
                continue;
            const auto ping = waiting_.find(event->xclient.data.l[1]);
            if (ping == waiting_.end())
                continue;
            const auto wait = std::chrono::duration_cast<milliseconds>(Clock::now() - ping->second);
            longest_ = std::max(longest_, wait);
            if (wait > bound_)
                ++late_;
            ++answered_;
            waiting_.erase(ping);
        }
    }

    // Pings past their bound count as late once; a reply that still comes
    // tells how long the longest wait was.
    void Overdue()
    {
        const auto now = Clock::now();
        for (auto ping = waiting_.begin(); ping != waiting_.end();) {
            if (now - ping->second <= bound_) {
                ++ping;
                continue;
            }
            longest_ = std::max(longest_, std::chrono::duration_cast<milliseconds>(now - ping->second));
            ++late_;
            ping = waiting_.erase(ping);
        }
    }

    Display* display_;
    Window window_;
    Window root_;
    milliseconds bound_;
    Atom protocols_;
    Atom ping_;
    Time base_ = CurrentTime;
    std::map<long, Clock::time_point> waiting_;
    int sent_ = 0;
    int answered_ = 0;
    int late_ = 0;
    milliseconds longest_ {0};
};

} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc != 4)
            throw UsageError("wrong number of arguments");
        const int seconds = ParseInt(argv[2], "SECONDS");
        const int bound = ParseInt(argv[3], "BOUND_MS");
        if (seconds < 1 || bound < 1)
            throw UsageError("SECONDS and BOUND_MS must be at least 1");
        const DisplayPtr display = OpenDisplay(false);
        const Window window = FindWindow(display.get(), argv[1]);
        return Pinger(display.get(), window, milliseconds(bound)).Run(std::chrono::seconds(seconds));
    } catch (const UsageError& error) {
        std::cerr << "odelix_xping: " << error.what() << '\n' << kUsage;
    } catch (const Unanswerable& error) {
        std::cerr << "odelix_xping: " << error.what() << '\n';
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "odelix_xping: " << error.what() << '\n';
    }
    return 2;
}
