// The program's X error handlers on a real X server (run through
// x11_session.sh): which errors pass silently, which are named and how
// often, what stands after them, and a lost connection.

// Before Xlib's headers, whose macro None would break it.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include "platform/linux/x11/x11_errors.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace {

using platform::x11::ErrorHandlers;
using platform::x11::IgnoringErrors;

// A failed open leaves the pointer null, and unique_ptr then never calls this. Closing a
// connection also has the server destroy what that client created, which GoneWindow() relies on.
struct CloseDisplay {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, CloseDisplay>;

DisplayPtr OpenDisplay()
{
    return DisplayPtr(XOpenDisplay(nullptr));
}

// A window of this client, never mapped.
Window MakeWindow(Display* display)
{
    return XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
}

// An id that named a window of another client, which has quit since.
Window GoneWindow()
{
    const DisplayPtr other = OpenDisplay();
    const Window window = MakeWindow(other.get());
    // The round trip makes sure the server has created the window before the connection closes on
    // return.
    XSync(other.get(), False);
    return window;
}

// Requests on one connection are handled in order, so whatever the caller sends next with this id
// reaches the server after the free, without an XSync here.
Pixmap GonePixmap(Display* display)
{
    const Pixmap pixmap = XCreatePixmap(display, DefaultRootWindow(display), 1, 1, DefaultDepth(display, 0));
    XFreePixmap(display, pixmap);
    return pixmap;
}

// With an empty event mask the server hands the event to the client that created the window. A
// vanished window shows only as an error that comes in later, not in XSendEvent's return value.
void SendTo(Display* display, Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "XdndStatus", False);
    event.xclient.format = 32;
    XSendEvent(display, window, False, NoEventMask, &event);
}

// What the handler wrote on standard error while the request's errors came
// in.  A handler that ends the process ends the test with it.
std::string StderrOf(Display* display, const std::function<void(Display*)>& request, int times = 1)
{
    testing::internal::CaptureStderr();
    for (int i = 0; i < times; ++i) {
        request(display);
        // Errors arrive asynchronously; the round trip brings them to the handler while standard
        // error is still captured.
        XSync(display, False);
    }
    return testing::internal::GetCapturedStderr();
}

int LinesIn(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class XErrorsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use
        // display() without a check.
        display_ = OpenDisplay();
        ASSERT_TRUE(display_) << "no X display; run this through tests/x11/x11_session.sh";
    }
    Display* display() const { return display_.get(); }

private:
    DisplayPtr display_;
};

// Every kind of error is named once for the whole process: each test (and
// each row) provokes kinds no other one does.
struct ErrorCase {
    const char* what;
    std::function<void(Display*)> request;
    // Both in the one line naming it; empty when it passes silently.
    std::string error;
    std::string requestName;
};

TEST_F(XErrorsTest, PassesOverVanishedResourcesAndNamesOtherErrorsOnce)
{
    const ErrorCase cases[] = {
        {"a message to a window of a client that quit", [](Display* d) { SendTo(d, GoneWindow()); }, "", ""},
        {"a property of a window of a client that quit",
         [](Display* d) { XDeleteProperty(d, GoneWindow(), XInternAtom(d, "XdndProxy", False)); }, "", ""},
        {"drawing on a pixmap freed before",
         [](Display* d) {
             // The graphics context is made on the root window and is valid, so the freed pixmap
             // is the only bad resource in the request.
             const GC gc = XCreateGC(d, DefaultRootWindow(d), 0, nullptr);
             XFillRectangle(d, GonePixmap(d), gc, 0, 0, 1, 1);
             XFreeGC(d, gc);
         },
         "", ""},
        {"a pixmap of a depth no screen has", [](Display* d) { XCreatePixmap(d, DefaultRootWindow(d), 1, 1, 7); },
         "BadValue", "X_CreatePixmap"},
        {"the focus on a window that is not shown",
         [](Display* d) {
             // The window is never mapped, and the server refuses the focus to a window that is
             // not viewable.
             const Window window = MakeWindow(d);
             XSetInputFocus(d, window, RevertToParent, CurrentTime);
             XDestroyWindow(d, window);
         },
         "BadMatch", "X_SetInputFocus"},
    };
    const ErrorHandlers handlers;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each request is made three times: a single line in the output shows that the repeats
        // stay silent.
        const std::string said = StderrOf(display(), c.request, 3);
        if (c.error.empty()) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(LinesIn(said), 1) << said;
            // Searching backwards from position 0 can match only at the start, so the line has to
            // begin with this text.
            EXPECT_EQ(said.rfind("odelix: X error " + c.error, 0), 0u) << said;
            EXPECT_NE(said.find(c.requestName), std::string::npos) << said;
        }
    }
}

// Both calls send the same CreateWindow request: width 0 gives BadValue, a border of 1 on an
// InputOnly window gives BadMatch. A line for each shows that the error code, not just the
// request, decides what counts as named already.
TEST_F(XErrorsTest, NamesAnotherKindOfErrorInTheSameRequestAgain)
{
    const ErrorHandlers handlers;
    const auto zeroWidth = [](Display* d) { XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 0, 1, 0, 0, 0); };
    const auto borderedInputOnly = [](Display* d) {
        XCreateWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 1, 0, InputOnly, CopyFromParent, 0, nullptr);
    };
    EXPECT_EQ(LinesIn(StderrOf(display(), zeroWidth, 3)), 1);
    const std::string said = StderrOf(display(), borderedInputOnly, 2);
    EXPECT_EQ(LinesIn(said), 1) << said;
    EXPECT_NE(said.find("BadMatch"), std::string::npos) << said;
}

// Global because Xlib passes its error handlers no context. Record adds 1 and RecordToo adds 100,
// so the sum tells which of them ran and how often.
int recorded = 0;
int Record(Display*, XErrorEvent*)
{
    ++recorded;
    return 0;
}
int RecordToo(Display*, XErrorEvent*)
{
    recorded += 100;
    return 0;
}

// XGetAtomName waits for the reply, so the handler has run by the time it returns; on an error it
// returns null and there is nothing to free.
const auto kBadAtom = [](Display* d) {
    if (char* name = XGetAtomName(d, static_cast<Atom>(0x1fffffff)))
        XFree(name);
};

TEST_F(XErrorsTest, PutsBackTheHandlerItFoundUnlessAnotherCameSince)
{
    XSetErrorHandler(Record);
    recorded = 0;
    {
        const ErrorHandlers handlers;
        StderrOf(display(), kBadAtom);
        // While `handlers` lives, the error goes to its handler and not to Record.
        EXPECT_EQ(recorded, 0);
    }
    kBadAtom(display());
    XSync(display(), False);
    EXPECT_EQ(recorded, 1);
    {
        const ErrorHandlers handlers;
        // Installed while `handlers` still lives, so its destructor finds a handler that is not
        // its own and must leave it in place.
        XSetErrorHandler(RecordToo);
    }
    kBadAtom(display());
    XSync(display(), False);
    // 1 from before plus 100 from RecordToo; had Record been put back, this would be 2.
    EXPECT_EQ(recorded, 101);
    // Null restores Xlib's default handler, so that later tests in the process don't run into
    // Record or RecordToo.
    XSetErrorHandler(nullptr);
}

TEST_F(XErrorsTest, IgnoresEverythingForAWhileAndThenHandlesAsBefore)
{
    const ErrorHandlers handlers;
    const auto badProperty = [](Display* d) {
        XDeleteProperty(d, DefaultRootWindow(d), static_cast<Atom>(0x1fffffff));
    };
    const std::string whileIgnoring = StderrOf(display(), [&](Display* d) {
        // The guard ends with this lambda, before StderrOf() syncs, so an error still on its way
        // at that point has to be ignored too.
        const IgnoringErrors ignoring(d);
        badProperty(d);
    });
    EXPECT_EQ(whileIgnoring, "");
    // The same request again: an error that was ignored must not count as already named, or this
    // capture would be empty.
    const std::string after = StderrOf(display(), badProperty);
    EXPECT_NE(after.find("BadAtom"), std::string::npos) << after;
    EXPECT_NE(after.find("X_DeleteProperty"), std::string::npos) << after;
}

TEST_F(XErrorsTest, LostConnectionEndsTheProgramWithAMessage)
{
    // The block runs in a child process, since the handler is expected to end it. It opens a
    // connection of its own because shutdown() acts on the socket itself, which a forked child
    // would share with its parent.
    EXPECT_EXIT(
        {
            const ErrorHandlers handlers;
            const DisplayPtr lost = OpenDisplay();
            shutdown(ConnectionNumber(lost.get()), SHUT_RDWR);
            XSync(lost.get(), False);
        },
        testing::ExitedWithCode(2), "odelix: lost the connection to the X display");
}

} // namespace
