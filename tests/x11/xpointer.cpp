// odelix_xpointer: the pointer and keyboard of a test, through XTest, and
// the windows it waits for.
//
// Real device events rather than warps: a program that polls the global
// pointer (SDL_GetGlobalMouseState) sees only what a device did.
//
// Exit status: 0 done, 1 waited in vain, 2 bad arguments or no display.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <iostream>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "x11_tools.h"

using namespace x11;

namespace {

// Each run carries out one command: main wraps the words after the program name in Args, and Run
// matches the first word, checks how many there are, opens the display and calls the matching
// function. Commands that send input come back to Run, which then asks for an X error that any of
// their requests left behind. Commands that wait look at the screen or the window list in a loop
// until a deadline and return 0 or 1 themselves. Anything thrown on the way ends in main as exit
// status 2.
constexpr std::string_view kUsage =
    "usage: odelix_xpointer move X Y\n"
    "       odelix_xpointer press BUTTON | release BUTTON\n"
    "       odelix_xpointer click X Y BUTTON\n"
    "       odelix_xpointer drag X1 Y1 X2 Y2 [STEPS=20] [STEP_MS=20]\n"
    "       odelix_xpointer key COMBO            (alt+F4, ctrl+shift+s, Return)\n"
    "       odelix_xpointer find-window TITLE [TIMEOUT_S=10]   prints X Y W H WINDOWID\n"
    "       odelix_xpointer wait-gone WINDOWID|TITLE [TIMEOUT_S=10]\n"
    "       odelix_xpointer wait-pixel X Y RRGGBB [TIMEOUT_S=10]   prints when the screen showed it\n"
    "       odelix_xpointer timed-key COMBO      prints when the key went out\n"
    "       odelix_xpointer count-pictures X Y W H COUNT [TIMEOUT_S=10]   waits until the screen's rectangle\n"
    "                                            has shown COUNT different pictures\n"
    "Times are microseconds since 1970, as bash's EPOCHREALTIME counts them.\n";

// Pause between two looks at the window list; the pixel and picture loops use shorter pauses of
// their own.
constexpr milliseconds kPoll {50};
// Also how long Key holds a full combo, and the shortest settling time in Drag.
constexpr milliseconds kClickHold {50};

// Bad command lines get the usage text after the message. As this is a Failure too, main must
// catch it before the general handler.
class UsageError : public Failure {
public:
    using Failure::Failure;
};

// A view of argv, not a copy. Word 0 is the command, so its arguments start at 1. Indexing checks
// no bounds: call Expect, or compare with size(), before reading a word.
struct Args {
    std::span<char*> words;

    std::size_t size() const { return words.size(); }
    std::string_view operator[](std::size_t i) const { return words[i]; }
    int Int(std::size_t i, std::string_view what) const { return ParseInt(words[i], what); }
    // Both limits count the command word itself: drag takes four coordinates and two optional
    // numbers, hence 5 to 7.
    void Expect(std::size_t least, std::size_t most) const
    {
        if (words.size() < least || words.size() > most)
            throw UsageError("wrong number of arguments for " + std::string(words[0]));
    }
};

void Button(Display* display, int button, bool down)
{
    // The X protocol carries a button number in a single byte, and 0 names no button.
    if (button < 1 || button > 255)
        throw Failure("button must be 1 to 255, not " + std::to_string(button));
    XTestFakeButtonEvent(display, static_cast<unsigned int>(button), down ? True : False, CurrentTime);
    // Xlib buffers requests. Syncing makes the server handle the event before the caller starts a
    // sleep, and brings in any error before Run asks for it.
    XSync(display, False);
}

void Click(Display* display, int x, int y, int button)
{
    MovePointer(display, x, y);
    Button(display, button, true);
    Sleep(kClickHold);
    Button(display, button, false);
}

// The program under the pointer follows it from its own loop: each step
// must stay long enough to be seen, and the press must land before the
// first step and the last step before the release.
void Drag(Display* display, int x1, int y1, int x2, int y2, int steps, milliseconds step)
{
    // With no steps the loop below would not run, and the button would be released at the start
    // point.
    if (steps < 1)
        throw Failure("STEPS must be at least 1");
    if (step.count() < 0)
        throw Failure("STEP_MS must not be negative");
    // The pauses around press and release never drop below the click hold: STEP_MS 0 still settles
    // for 50 ms, while STEP_MS 200 settles for 200.
    const milliseconds settle = std::max(step, kClickHold);
    MovePointer(display, x1, y1);
    Sleep(settle);
    Button(display, 1, true);
    Sleep(settle);
    for (int i = 1; i <= steps; ++i) {
        // Each point is worked out from the start, so rounding errors do not add up, and t is
        // exactly 1 at the last step, which lands on the end point. From 100 to 200 in 4 steps, x
        // goes 125, 150, 175, 200.
        const double t = static_cast<double>(i) / steps;
        MovePointer(display, static_cast<int>(std::lround(x1 + (x2 - x1) * t)),
                    static_cast<int>(std::lround(y1 + (y2 - y1) * t)));
        Sleep(step);
    }
    Sleep(settle);
    Button(display, 1, false);
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // tolower is undefined for negative values, which a plain char above 127 may be, hence the
    // unsigned char.
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Tries the short modifier names first, in any case, then the name exactly as typed, then the name
// with a capital first letter. Throws when none of them is a keysym.
KeySym KeySymFor(std::string_view name)
{
    const std::string lower = Lower(name);
    std::string_view alias;
    if (lower == "alt")
        alias = "Alt_L";
    else if (lower == "ctrl" || lower == "control")
        alias = "Control_L";
    else if (lower == "shift")
        alias = "Shift_L";
    else if (lower == "super" || lower == "win")
        alias = "Super_L";
    else if (lower == "meta")
        alias = "Meta_L";
    else if (lower == "altgr")
        alias = "ISO_Level3_Shift";
    // XStringToKeysym needs a terminated string, and name may be a slice from the middle of a
    // combo.
    std::string keysym_name(alias.empty() ? name : alias);
    KeySym keysym = XStringToKeysym(keysym_name.c_str());
    // Keysym names are case-sensitive; "return" and "f4" mean Return and F4.
    if (keysym == NoSymbol && keysym_name.size() > 1) {
        // Only the first letter changes: "return" becomes "Return", but "page_down" becomes
        // "Page_down", which is not the keysym Page_Down. Single characters never get here, so "a"
        // and "A" stay different keys to ask for.
        keysym_name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(keysym_name[0])));
        keysym = XStringToKeysym(keysym_name.c_str());
    }
    if (keysym == NoSymbol)
        throw Failure("no key is called \"" + std::string(name) + "\"");
    return keysym;
}

// Finds the key that carries the keysym in the current keyboard map. needs_shift is overwritten on
// each call, not accumulated.
KeyCode KeyCodeFor(Display* display, KeySym keysym, bool& needs_shift)
{
    const KeyCode code = XKeysymToKeycode(display, keysym);
    if (code == 0)
        throw Failure(std::string("the keyboard map has no key for ") + XKeysymToString(keysym));
    // "A" or "exclam" is the shifted level of its key.
    needs_shift =
        XkbKeycodeToKeysym(display, code, 0, 0) != keysym && XkbKeycodeToKeysym(display, code, 0, 1) == keysym;
    return code;
}

// Splits the combo at its plus signs, presses the keys in the order written and releases them in
// reverse.
void Key(Display* display, std::string_view combo)
{
    std::vector<std::string_view> names;
    // Yields at least one name: an empty combo gives one empty name, and "ctrl++" gives "ctrl" and
    // two empty ones. The check below refuses those.
    for (std::size_t start = 0;;) {
        const std::size_t plus = combo.find('+', start);
        names.push_back(combo.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
        if (plus == std::string_view::npos)
            break;
        start = plus + 1;
    }
    std::vector<KeyCode> codes;
    bool needs_shift = false;
    // All names are resolved before the first press, so an unknown name throws without leaving a
    // modifier held down.
    for (const auto name : names) {
        if (name.empty())
            throw Failure("empty key name in \"" + std::string(combo) + "\" (a plus sign is \"plus\")");
        codes.push_back(KeyCodeFor(display, KeySymFor(name), needs_shift));
    }
    // The flag now speaks for the last name. "ctrl+A" becomes Control, Shift, then the A key:
    // Shift goes in just before the last key, and only if the combo does not hold it already.
    if (needs_shift) {
        bool unused = false;
        const KeyCode shift = KeyCodeFor(display, XK_Shift_L, unused);
        if (std::ranges::find(codes, shift) == codes.end())
            codes.insert(codes.end() - 1, shift);
    }
    for (const KeyCode code : codes) {
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XSync(display, False);
        Sleep(milliseconds(10));
    }
    Sleep(kClickHold);
    // The last key comes up first, while its modifiers are still down.
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
        XTestFakeKeyEvent(display, *code, False, CurrentTime);
        XSync(display, False);
        Sleep(milliseconds(10));
    }
}

// The title must match exactly; among several shown windows with the same title, the first in the
// order of AllWindows wins.
std::optional<Window> FindByTitle(Display* display, std::string_view title)
{
    for (const Window window : AllWindows(display)) {
        if (WindowTitle(display, window) == title && IsShown(display, window))
            return window;
    }
    return std::nullopt;
}

// index is where the optional timeout would stand. A timeout of 0 still allows one look, because
// the waiting loops check the clock only after looking.
Clock::time_point Deadline(const Args& args, std::size_t index)
{
    const int seconds = args.size() > index ? args.Int(index, "TIMEOUT_S") : 10;
    if (seconds < 0)
        throw Failure("TIMEOUT_S must not be negative");
    return Clock::now() + std::chrono::seconds(seconds);
}

int FindWindow(Display* display, std::string_view title, Clock::time_point deadline)
{
    for (;;) {
        if (const auto window = FindByTitle(display, title)) {
            XWindowAttributes attributes;
            // The attributes give a position relative to the parent, which may be a window
            // manager's frame, so the window's own corner is translated to root coordinates.
            int x = 0, y = 0;
            Window child = None;
            // Gone again between the two looks: look once more.
            if (XGetWindowAttributes(display, *window, &attributes) != 0 &&
                XTranslateCoordinates(display, *window, DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0) {
                std::cout << x << ' ' << y << ' ' << attributes.width << ' ' << attributes.height << ' ' << *window
                          << std::endl;
                return 0;
            }
        }
        if (Clock::now() >= deadline)
            break;
        Sleep(kPoll);
    }
    std::cerr << "odelix_xpointer: no window titled \"" << title << "\" appeared\n";
    return 1;
}

int WaitGone(Display* display, std::string_view window_or_title, Clock::time_point deadline)
{
    const auto id = TryParseWindowId(window_or_title);
    for (;;) {
        // A title is searched for afresh each round, so another shown window with the same title
        // keeps the wait going; an id follows that one window only.
        const bool there = id ? IsShown(display, *id) : FindByTitle(display, window_or_title).has_value();
        // The window may vanish in the middle of a look. That is the outcome waited for, so the
        // error is taken and dropped.
        TakeError(display);
        if (!there)
            return 0;
        if (Clock::now() >= deadline)
            break;
        Sleep(kPoll);
    }
    std::cerr << "odelix_xpointer: window " << window_or_title << " is still there\n";
    return 1;
}

// Uses the wall clock, so that the printed times can be compared with those of other processes.
long long MicrosecondsSinceEpoch()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Polls one pixel of the screen as often as the server answers, so that
// the moment a window first shows its frame is seen within a millisecond.
int WaitPixel(Display* display, int x, int y, std::string_view hex, Clock::time_point deadline)
{
    unsigned long wanted = 0;
    // Checking the digits first also rules out a sign or a "0x" prefix, which stoul would accept,
    // and keeps the value within 24 bits.
    if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
        throw UsageError("RRGGBB must be six hex digits");
    wanted = std::stoul(std::string(hex), nullptr, 16);
    const Window root = DefaultRootWindow(display);
    for (;;) {
        XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
        // A failed read, such as a point off the screen, counts as not yet matching and is tried
        // again until the deadline.
        if (image != nullptr) {
            // Drops whatever lies above the low 24 bits: 0xFFFF8000 compares as FF8000. The match
            // relies on the screen keeping red, green and blue in that order, 8 bits each.
            const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
            XDestroyImage(image);
            if (pixel == wanted) {
                std::cout << MicrosecondsSinceEpoch() << std::endl;
                return 0;
            }
        }
        if (Clock::now() >= deadline)
            break;
        Sleep(milliseconds(1));
    }
    std::cerr << "odelix_xpointer: the screen at " << x << ' ' << y << " never showed " << hex << '\n';
    return 1;
}

// Polls a rectangle of the screen as often as the server answers and
// counts the different pictures it shows, so that a text that changes
// every 100 ms is seen at each of its values.
int CountPictures(Display* display, int x, int y, int width, int height, int count, Clock::time_point deadline)
{
    if (width < 1 || height < 1 || count < 1)
        throw UsageError("W, H and COUNT must be at least 1");
    // Holds the full bytes of each picture, so two count as the same only if they are identical.
    // One that comes back is not counted again: A, B, A makes 2. Memory grows with COUNT times the
    // picture size.
    std::set<std::string> seen;
    const Window root = DefaultRootWindow(display);
    for (;;) {
        XImage* image = XGetImage(display, root, x, y, static_cast<unsigned int>(width),
                                  static_cast<unsigned int>(height), AllPlanes, ZPixmap);
        if (image != nullptr) {
            // The length is given explicitly because pixel data may contain zero bytes. Rows are
            // bytes_per_line long, padding included: 10 by 4 pixels at 32 bits make 160 bytes.
            seen.emplace(image->data, static_cast<std::size_t>(image->bytes_per_line) * image->height);
            XDestroyImage(image);
        }
        TakeError(display);
        if (seen.size() >= static_cast<std::size_t>(count)) {
            std::cout << MicrosecondsSinceEpoch() << std::endl;
            return 0;
        }
        if (Clock::now() >= deadline)
            break;
        Sleep(milliseconds(5));
    }
    std::cerr << "odelix_xpointer: the screen at " << x << ' ' << y << " showed " << seen.size()
              << " different pictures, not " << count << '\n';
    return 1;
}

int Run(const Args& args)
{
    if (args.size() == 0)
        throw UsageError("no command");
    const std::string_view command = args[0];
    // Answered before the display is opened, so help works without an X server.
    if (command == "-h" || command == "--help") {
        std::cout << kUsage;
        return 0;
    }

    // Lists the commands that only watch; every other word counts as sending input. A new waiting
    // command must be added here.
    const bool drives =
        command != "find-window" && command != "wait-gone" && command != "wait-pixel" && command != "count-pictures";
    // Holds the connection for the whole command; the raw pointer below is valid only as long as
    // this lives.
    const DisplayPtr owner = OpenDisplay(drives);
    Display* display = owner.get();

    if (command == "move") {
        args.Expect(3, 3);
        MovePointer(display, args.Int(1, "X"), args.Int(2, "Y"));
    } else if (command == "press" || command == "release") {
        args.Expect(2, 2);
        Button(display, args.Int(1, "BUTTON"), command == "press");
    } else if (command == "click") {
        args.Expect(4, 4);
        Click(display, args.Int(1, "X"), args.Int(2, "Y"), args.Int(3, "BUTTON"));
    } else if (command == "drag") {
        args.Expect(5, 7);
        const int steps = args.size() > 5 ? args.Int(5, "STEPS") : 20;
        const int step_ms = args.size() > 6 ? args.Int(6, "STEP_MS") : 20;
        Drag(display, args.Int(1, "X1"), args.Int(2, "Y1"), args.Int(3, "X2"), args.Int(4, "Y2"), steps,
             milliseconds(step_ms));
    } else if (command == "key") {
        args.Expect(2, 2);
        Key(display, args[1]);
    } else if (command == "timed-key") {
        args.Expect(2, 2);
        Key(display, args[1]);
        std::cout << MicrosecondsSinceEpoch() << std::endl;
    } else if (command == "wait-pixel") {
        args.Expect(4, 5);
        return WaitPixel(display, args.Int(1, "X"), args.Int(2, "Y"), args[3], Deadline(args, 4));
    } else if (command == "count-pictures") {
        args.Expect(6, 7);
        return CountPictures(display, args.Int(1, "X"), args.Int(2, "Y"), args.Int(3, "W"), args.Int(4, "H"),
                             args.Int(5, "COUNT"), Deadline(args, 6));
    } else if (command == "find-window") {
        args.Expect(2, 3);
        return FindWindow(display, args[1], Deadline(args, 2));
    } else if (command == "wait-gone") {
        args.Expect(2, 3);
        return WaitGone(display, args[1], Deadline(args, 2));
    } else {
        throw UsageError("unknown command \"" + std::string(command) + "\"");
    }
    // Only commands that send input get here, as the waiting ones have returned. X reports errors
    // asynchronously, so a refused request shows up here rather than at its call.
    if (const int error = TakeError(display); error != 0)
        throw Failure("the X server refused a request (error code " + std::to_string(error) + ")");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Run(Args {std::span<char*>(argv + 1, static_cast<std::size_t>(argc - 1))});
    } catch (const UsageError& error) {
        std::cerr << "odelix_xpointer: " << error.what() << '\n' << kUsage;
    } catch (const std::exception& error) {
        std::cerr << "odelix_xpointer: " << error.what() << '\n';
    }
    // Both handlers end here, which keeps 1 for waits that ran out.
    return 2;
}
