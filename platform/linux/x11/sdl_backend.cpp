// The display on a desktop: each top-level window one borderless SDL window
// showing its frame, each frame pixel a block of the screen's scale.
#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/win_user.h"
#include "platform/linux/window/display_backend.h"
#include "platform/linux/window/screen_scale.h"
#include "platform/linux/x11/session_bus.h"
#include "platform/linux/x11/x11_drop_refusal.h"
#include "platform/linux/x11/x11_drop_target.h"
#include "platform/linux/x11/x11_errors.h"
#include "platform/linux/x11/x11_pointer_grab.h"
#include "platform/linux/x11/x11_window_manager.h"

namespace platform {
namespace {

// ---- the surfaces and their SDL windows ----

struct SdlSurface {
    SDL_Window* window = nullptr;
    // The frame's size; the window is `scale` times as wide and high.
    int width = 0;
    int height = 0;
    int scale = 1;
    // The frame scaled up, where the scale is above 1.
    std::vector<std::uint32_t> scaled;
};

struct SdlState {
    std::map<SurfaceId, SdlSurface> surfaces;
    SurfaceId nextId = 1;
    // Where the drops are not received on a connection of our own, SDL
    // hands them over one name at a time; they are gathered until the drop
    // is complete.
    std::vector<std::string> dropping;
    Uint32 dropWindow = 0;
    // The window of the last pointer motion SDL reported.
    Uint32 motionWindow = 0;
    // On X, from the end of SDL's start to the end of SDL: it replaces the
    // handler SDL set at its start, which ends the program as Xlib's does;
    // the handlers SDL sets for a while around its own calls put it back.
    std::optional<x11::ErrorHandlers> xErrors;
    // The surface whose drag went to the window manager: the release that
    // ends it is no click.
    SurfaceId handedMove = 0;
};

SdlState& State()
{
    static SdlState state;
    return state;
}

// The surfaces that take no dropped files, with the X window that was made
// to refuse them.
std::map<SurfaceId, Window>& RefusingSurfaces()
{
    static std::map<SurfaceId, Window> refusing;
    return refusing;
}

SurfaceId SurfaceOfWindowId(Uint32 windowId)
{
    for (const auto& [id, surface] : State().surfaces)
        if (SDL_GetWindowID(surface.window) == windowId)
            return id;
    return 0;
}

SDL_Window* WindowOf(SurfaceId id)
{
    auto found = State().surfaces.find(id);
    return found == State().surfaces.end() ? nullptr : found->second.window;
}

unsigned VirtualKey(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<unsigned>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<unsigned>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<unsigned>(0x70 + (key - SDLK_F1));
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_LALT:
    case SDLK_RALT:
        return VK_MENU;
    default:
        return 0;
    }
}

// Where the window stands: what the X server says, which a window manager
// that refused a move never changed; SDL keeps the place it asked for.
void WindowPlace(SDL_Window* window, int& x, int& y)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !x11::PlaceOnScreen(info.info.x11.display, info.info.x11.window, x, y))
        SDL_GetWindowPosition(window, &x, &y);
}

void ScreenPoint(Uint32 windowId, int x, int y, BackendEvent& out)
{
    int left = 0;
    int top = 0;
    if (SDL_Window* window = SDL_GetWindowFromID(windowId))
        WindowPlace(window, left, top);
    out.x = left + x;
    out.y = top + y;
}

// ---- opening SDL, the screen and its monitors ----

bool IsSet(const char* variable)
{
    const char* value = SDL_getenv(variable);
    return value && *value;
}

bool Open(std::string& error)
{
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The frame goes to X as an image (shared memory or XPutImage): no
    // OpenGL driver is mapped, and displays without GLX work too.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SDL's own capture while a button is held ends with an ungrab that
    // would also end a menu's grab; X's implicit grab of a pressed button
    // keeps the release with its window anyway.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    // The window system needs X (on Wayland desktops, their Xwayland):
    // SDL's Wayland driver gives no window surface without acceleration,
    // so a window there would never show.  Its other drivers show nothing.
    // Whatever driver SDL_VIDEODRIVER names, X11 it is.
    if (!IsSet("DISPLAY")) {
        error = "DISPLAY is not set";
        return false;
    }
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    const int started = [] {
        const sdl::NoBusAutolaunch noBusAutolaunch;
        return SDL_Init(SDL_INIT_VIDEO);
    }();
    if (started != 0) {
        error = std::string("cannot connect to the X display ") + SDL_getenv("DISPLAY") + " (" + SDL_GetError() + ")";
        return false;
    }
    State().xErrors.emplace();
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);
    SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
    return true;
}

void Close()
{
    x11::CloseDropTarget();
    x11::CloseDropRefusal();
    for (auto& [id, surface] : State().surfaces)
        SDL_DestroyWindow(surface.window);
    State().surfaces.clear();
    // Closing SDL's connection still reports the errors of its last requests.
    SDL_Quit();
    State().xErrors.reset();
}

void ScreenSize(int& width, int& height)
{
    SDL_DisplayMode mode {};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        width = mode.w;
        height = mode.h;
    } else {
        width = 640;
        height = 480;
    }
}

// SDL's displays: the X screen's monitors as XRandR or Xinerama tell them
// (else the screen), their usable parts cut by _NET_WORKAREA where the
// window manager sets it.
std::vector<MonitorArea> Monitors()
{
    const auto Rect = [](const SDL_Rect& r) { return ScreenRect {r.x, r.y, r.x + r.w, r.y + r.h}; };
    std::vector<MonitorArea> monitors;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds {};
        if (SDL_GetDisplayBounds(i, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0)
            continue;
        SDL_Rect usable {};
        if (SDL_GetDisplayUsableBounds(i, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
            usable = bounds;
        monitors.push_back(MonitorArea {Rect(bounds), Rect(usable)});
    }
    if (monitors.empty()) {
        int width = 0;
        int height = 0;
        ScreenSize(width, height);
        const ScreenRect screen {0, 0, width, height};
        monitors.push_back(MonitorArea {screen, screen});
    }
    return monitors;
}

// The scale of the X screen: from its Xft.dpi (the resources xrdb loads
// into the root window's RESOURCE_MANAGER), else from GDK_SCALE, else 1.
// Where Xwayland already scales the program's windows, Xft.dpi stays 96.
int ScreenScale()
{
    double dpi = 0;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && SDL_strcmp(driver, "x11") == 0) {
        if (Display* display = XOpenDisplay(nullptr)) {
            const char* resources = XResourceManagerString(display);
            dpi = resources ? XftDpi(resources) : 0;
            XCloseDisplay(display);
        }
    }
    return DisplayScale(dpi, SDL_getenv("GDK_SCALE"));
}

bool X11WindowOf(SurfaceId id, Display*& display, Window& window);

// ---- the windows ----

// As HWND_TOPMOST does, a window made topmost goes to the top of the
// topmost windows: a window manager that moves it into its layer of windows
// "above" may put it under those already there.
void MakeTopmost(SDL_Window* window, bool topmost)
{
    SDL_SetWindowAlwaysOnTop(window, topmost ? SDL_TRUE : SDL_FALSE);
    if (topmost)
        SDL_RaiseWindow(window);
}

// The display of the first surface that is an X window; null when none.
Display* AnyX11Display()
{
    Display* display = nullptr;
    Window window = None;
    for (const auto& [id, surface] : State().surfaces)
        if (X11WindowOf(id, display, window))
            return display;
    return nullptr;
}

SurfaceId CreateSurface(const SurfaceShape& shape)
{
    const x11::Focus focusBefore = shape.popupMenu ? x11::CurrentFocus(AnyX11Display()) : x11::Focus {};
    // A window is created ordinary and made topmost once it is shown: some
    // window managers (IceWM) keep for good the "above" state of a window
    // mapped with it, and the menu could not take it away again.
    Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN;
    if (shape.popupMenu)
        flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR;
    const int scale = std::max(shape.scale, 1);
    SDL_Window* window =
        SDL_CreateWindow(shape.title.c_str(), shape.x, shape.y, shape.width * scale, shape.height * scale, flags);
    if (!window)
        return 0;
    SdlState& state = State();
    const SurfaceId id = state.nextId++;
    state.surfaces[id] = SdlSurface {window, shape.width, shape.height, scale, {}};
    // A window manager may place a new window where it likes; put it back.
    SDL_SetWindowPosition(window, shape.x, shape.y);
    if (shape.topmost)
        MakeTopmost(window, true);
    Display* display = nullptr;
    Window xWindow = None;
    if (shape.popupMenu && X11WindowOf(id, display, xWindow))
        x11::KeepFocusFrom(display, xWindow, focusBefore);
    return id;
}

x11::MenuGrab& Grab();

void DestroySurface(SurfaceId id)
{
    if (Grab().Holder() == id)
        Grab().CaptureOutside(0);
    auto found = State().surfaces.find(id);
    if (found == State().surfaces.end())
        return;
    if (auto refusing = RefusingSurfaces().find(id); refusing != RefusingSurfaces().end()) {
        x11::ForgetWindow(refusing->second);
        RefusingSurfaces().erase(refusing);
    }
    SDL_DestroyWindow(found->second.window);
    State().surfaces.erase(found);
}

void SetTitle(SurfaceId id, const std::string& title)
{
    if (SDL_Window* window = WindowOf(id))
        SDL_SetWindowTitle(window, title.c_str());
}

void Move(SurfaceId id, int x, int y)
{
    if (SDL_Window* window = WindowOf(id))
        SDL_SetWindowPosition(window, x, y);
}

bool Position(SurfaceId id, int& x, int& y)
{
    SDL_Window* window = WindowOf(id);
    if (!window)
        return false;
    WindowPlace(window, x, y);
    return true;
}

void SetTopmost(SurfaceId id, bool topmost)
{
    if (SDL_Window* window = WindowOf(id))
        MakeTopmost(window, topmost);
}

// SDL gives a window one picture; on X, _NET_WM_ICON then gets them all,
// each as its width, its height and its pixels, one CARDINAL (a long to
// Xlib) each.
void SetIcon(SurfaceId id, const std::vector<IconPicture>& pictures)
{
    SDL_Window* window = WindowOf(id);
    if (!window || pictures.empty())
        return;
    const IconPicture* largest = &pictures.front();
    for (const IconPicture& picture : pictures)
        if (picture.size > largest->size)
            largest = &picture;
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(largest->pixels.data()), largest->size,
                                           largest->size, 32, largest->size * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon)
        return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
    Display* display = nullptr;
    Window xWindow = None;
    if (!X11WindowOf(id, display, xWindow))
        return;
    std::vector<unsigned long> cardinals;
    for (const IconPicture& picture : pictures) {
        cardinals.push_back(static_cast<unsigned long>(picture.size));
        cardinals.push_back(static_cast<unsigned long>(picture.size));
        cardinals.insert(cardinals.end(), picture.pixels.begin(), picture.pixels.end());
    }
    const Atom netWmIcon = XInternAtom(display, "_NET_WM_ICON", False);
    XChangeProperty(display, xWindow, netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(cardinals.data()), static_cast<int>(cardinals.size()));
    XFlush(display);
}

void Raise(SurfaceId id)
{
    SDL_Window* window = WindowOf(id);
    if (!window)
        return;
    SDL_RaiseWindow(window);
    // Without a window manager nobody hands the keyboard back when a
    // window that had it (a message box) goes away.
    SDL_SetWindowInputFocus(window);
}

void RenewDropRefusal(SurfaceId id);

void Present(SurfaceId id, const std::uint32_t* pixels, int width, int height)
{
    auto found = State().surfaces.find(id);
    if (found == State().surfaces.end())
        return;
    SdlSurface& surface = found->second;
    SDL_Surface* shown = SDL_GetWindowSurface(surface.window);
    if (!shown)
        return;
    RenewDropRefusal(id);
    // Each frame pixel a block of whole screen pixels: sharp, never blurred.
    const int scale = surface.scale;
    if (scale > 1) {
        const int scaledWidth = width * scale;
        surface.scaled.resize(std::size_t(scaledWidth) * std::size_t(height) * std::size_t(scale));
        for (int y = 0; y < height; ++y) {
            const std::uint32_t* row = pixels + std::size_t(y) * std::size_t(width);
            std::uint32_t* out = surface.scaled.data() + std::size_t(y) * std::size_t(scale) * std::size_t(scaledWidth);
            for (int x = 0; x < width; ++x)
                std::fill_n(out + std::size_t(x) * std::size_t(scale), scale, row[x]);
            for (int copy = 1; copy < scale; ++copy)
                std::copy_n(out, scaledWidth, out + std::size_t(copy) * std::size_t(scaledWidth));
        }
        pixels = surface.scaled.data();
        width = scaledWidth;
        height *= scale;
    }
    SDL_Window* window = surface.window;
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels), width, height, 32,
                                                            width * 4, SDL_PIXELFORMAT_XRGB8888);
    if (!frame)
        return;
    SDL_BlitSurface(frame, nullptr, shown, nullptr);
    SDL_FreeSurface(frame);
    SDL_UpdateWindowSurface(window);
}

// ---- the X windows behind SDL's, and the menu's grab ----

// X11 details of a surface; false when it is not an X11 window.
bool X11WindowOf(SurfaceId id, Display*& display, Window& window)
{
    SDL_Window* sdlWindow = WindowOf(id);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdlWindow || !SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    display = info.info.x11.display;
    window = info.info.x11.window;
    return true;
}

SurfaceId SurfaceOfX11Window(Window window)
{
    for (const auto& [id, surface] : State().surfaces) {
        Display* display = nullptr;
        Window own = 0;
        if (X11WindowOf(id, display, own) && own == window)
            return id;
    }
    return 0;
}

// The menu's grab of the pointer and the keyboard; its raw X events come
// as SDL_SYSWMEVENT.
x11::MenuGrab& Grab()
{
    static x11::MenuGrab grab {x11::SurfaceWindows {X11WindowOf, SurfaceOfX11Window}};
    return grab;
}

void CaptureOutside(SurfaceId id)
{
    Grab().CaptureOutside(id);
}

// ---- events, and waiting for them ----

bool Translate(const SDL_Event& in, BackendEvent& out)
{
    out = BackendEvent {};
    // While a menu holds the grab, the buttons' events come raw from X.
    // Motion comes through SDL (from XInput 2), over the program's windows.
    const bool grabbed = Grab().Holder() != 0;
    switch (in.type) {
    case SDL_SYSWMEVENT:
        return grabbed && in.syswm.msg && in.syswm.msg->subsystem == SDL_SYSWM_X11 &&
            Grab().Translate(in.syswm.msg->msg.x11.event, out);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (grabbed)
            return false;
        if (in.type == SDL_MOUSEBUTTONUP && in.button.button == SDL_BUTTON_LEFT && State().handedMove) {
            State().handedMove = 0;
            return false;
        }
        out.kind = BackendEventKind::MouseButton;
        out.surface = SurfaceOfWindowId(in.button.windowID);
        out.down = in.type == SDL_MOUSEBUTTONDOWN;
        if (in.button.button == SDL_BUTTON_LEFT)
            out.button = MouseButton::Left;
        else if (in.button.button == SDL_BUTTON_RIGHT)
            out.button = MouseButton::Right;
        else
            out.button = MouseButton::Middle;
        ScreenPoint(in.button.windowID, in.button.x, in.button.y, out);
        return true;
    case SDL_MOUSEMOTION:
        out.kind = BackendEventKind::MouseMotion;
        out.surface = SurfaceOfWindowId(in.motion.windowID);
        if (in.motion.windowID == State().motionWindow) {
            ScreenPoint(in.motion.windowID, in.motion.x, in.motion.y, out);
        } else {
            // When a button event gives another window the mouse focus
            // (the menu window, which holds the grab), SDL reports a motion
            // there with the last coordinates of the window that had it;
            // taken in the new window's frame they point elsewhere.  The
            // pointer's true place is asked for instead.
            State().motionWindow = in.motion.windowID;
            SDL_GetGlobalMouseState(&out.x, &out.y);
        }
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out.kind = BackendEventKind::Key;
        out.surface = SurfaceOfWindowId(in.key.windowID);
        out.down = in.type == SDL_KEYDOWN;
        out.virtualKey = VirtualKey(in.key.keysym.sym);
        out.alt = (in.key.keysym.mod & KMOD_ALT) != 0;
        return out.virtualKey != 0;
    case SDL_QUIT:
        // Only signals end up here (the last window closing does not).
        out.kind = BackendEventKind::CloseRequest;
        return true;
    case SDL_DROPBEGIN:
        State().dropping.clear();
        State().dropWindow = in.drop.windowID;
        return false;
    case SDL_DROPFILE:
        if (in.drop.file) {
            State().dropping.emplace_back(in.drop.file);
            State().dropWindow = in.drop.windowID;
            SDL_free(in.drop.file);
        }
        return false;
    case SDL_DROPTEXT:
        if (in.drop.file)
            SDL_free(in.drop.file);
        return false;
    case SDL_DROPCOMPLETE:
        out.kind = BackendEventKind::Drop;
        out.surface = SurfaceOfWindowId(in.drop.windowID ? in.drop.windowID : State().dropWindow);
        out.files = std::move(State().dropping);
        State().dropping.clear();
        return !out.files.empty();
    case SDL_WINDOWEVENT:
        out.surface = SurfaceOfWindowId(in.window.windowID);
        switch (in.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            out.kind = BackendEventKind::CloseRequest;
            return out.surface != 0;
        case SDL_WINDOWEVENT_EXPOSED:
            out.kind = BackendEventKind::Exposed;
            return out.surface != 0;
        case SDL_WINDOWEVENT_MOVED:
            out.kind = BackendEventKind::Moved;
            if (SDL_Window* window = WindowOf(out.surface))
                WindowPlace(window, out.x, out.y);
            return out.surface != 0;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out.kind = BackendEventKind::FocusGained;
            return out.surface != 0;
        default:
            return false;
        }
    default:
        return false;
    }
}

// A drop received on our own connection, read or failed (then without files).
bool TakeReceivedDrop(BackendEvent& event)
{
    x11::ReceiveDrops();
    x11::ReceivedDrop drop;
    while (x11::TakeDrop(drop)) {
        event = BackendEvent {};
        event.kind = BackendEventKind::Drop;
        event.surface = SurfaceOfX11Window(drop.window);
        event.files = std::move(drop.files);
        if (event.surface)
            return true;
    }
    return false;
}

bool NextEvent(BackendEvent& event)
{
    if (Grab().TakeLost(event))
        return true;
    x11::AnswerRefusedDrags();
    if (TakeReceivedDrop(event))
        return true;
    SDL_Event in;
    while (SDL_PollEvent(&in)) {
        if (Translate(in, event))
            return true;
    }
    // SDL's events may have begun a drop's transfer, or ended a drag.
    return TakeReceivedDrop(event);
}

// The X connection the windows live on; -1 when there is none.
int XConnection()
{
    Display* display = nullptr;
    Window window = 0;
    const auto& surfaces = State().surfaces;
    if (surfaces.empty() || !X11WindowOf(surfaces.begin()->first, display, window))
        return -1;
    return ConnectionNumber(display);
}

void WaitEvent(int milliseconds, std::span<const int> wakeDescriptors)
{
    // SDL 2.26's own waiting wakes itself through a second X connection,
    // which can fail on a window just destroyed; so the program waits on
    // the X connection itself, or in short steps where there is none.
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || x11::ReceiveDrops())
        return;
    if (const int connection = XConnection(); connection >= 0) {
        // Drags over windows that take no files are answered meanwhile.
        x11::AnswerRefusedDrags();
        std::vector<pollfd> waiting {{connection, POLLIN, 0}};
        for (const int other : {x11::RefusalConnection(), x11::DropConnection()})
            if (other >= 0)
                waiting.push_back(pollfd {other, POLLIN, 0});
        for (const int wake : wakeDescriptors)
            waiting.push_back(pollfd {wake, POLLIN, 0});
        // A drop whose source has gone silent is given up in time.
        const int giveUp = x11::MillisecondsUntilGiveUp();
        poll(waiting.data(), waiting.size(), giveUp >= 0 ? std::min(milliseconds, giveUp) : milliseconds);
        return;
    }
    constexpr int kStepMilliseconds = 2;
    std::vector<pollfd> waking;
    for (const int wake : wakeDescriptors)
        waking.push_back(pollfd {wake, POLLIN, 0});
    for (int waited = 0; waited < milliseconds; waited += kStepMilliseconds) {
        if (waking.empty())
            SDL_Delay(kStepMilliseconds);
        else if (poll(waking.data(), waking.size(), kStepMilliseconds) > 0)
            return;
        SDL_PumpEvents();
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
            return;
    }
}

// ---- drops, moves and the pointer ----

// On X a window that takes no files names a proxy that refuses the drags.
void SetDropTarget(SurfaceId id, bool accepts)
{
    Display* display = nullptr;
    Window window = 0;
    if (!X11WindowOf(id, display, window))
        return;
    x11::InterceptDragMessages(display);
    x11::RefuseDrops(display, window, !accepts);
    if (accepts)
        RefusingSurfaces().erase(id);
    else
        RefusingSurfaces()[id] = window;
}

// SDL makes a new X window for a surface when it first shows a frame
// through its renderer; that one is made to refuse drops again.
void RenewDropRefusal(SurfaceId id)
{
    auto found = RefusingSurfaces().find(id);
    Display* display = nullptr;
    Window window = 0;
    if (found != RefusingSurfaces().end() && X11WindowOf(id, display, window) && window != found->second) {
        x11::ForgetWindow(found->second);
        SetDropTarget(id, false);
    }
}

// Where the window manager carries out moves (every EWMH one, and the
// Xwayland of every Wayland compositor), a drag of the window is its to do.
bool BeginSystemMove(SurfaceId id, int x, int y)
{
    Display* display = nullptr;
    Window window = None;
    if (!X11WindowOf(id, display, window) || !x11::HandMoveToWindowManager(display, window, x, y))
        return false;
    // The release then goes to the window manager: SDL, which saw the
    // press, is told of one, or it would take the next press for none.
    State().handedMove = id;
    XEvent release {};
    release.xbutton.type = ButtonRelease;
    release.xbutton.display = display;
    release.xbutton.window = window;
    release.xbutton.root = DefaultRootWindow(display);
    release.xbutton.button = Button1;
    release.xbutton.state = Button1Mask;
    release.xbutton.same_screen = True;
    XSendEvent(display, window, False, ButtonReleaseMask, &release);
    XFlush(display);
    return true;
}

PointerState Pointer()
{
    PointerState pointer;
    const Uint32 buttons = SDL_GetGlobalMouseState(&pointer.x, &pointer.y);
    pointer.leftDown = (buttons & SDL_BUTTON_LMASK) != 0;
    pointer.rightDown = (buttons & SDL_BUTTON_RMASK) != 0;
    return pointer;
}

const DisplayBackend kSdlBackend {
    .name = "sdl",
    .Open = Open,
    .Close = Close,
    .ScreenSize = ScreenSize,
    .ScreenScale = ScreenScale,
    .Monitors = Monitors,
    .CreateSurface = CreateSurface,
    .DestroySurface = DestroySurface,
    .SetTitle = SetTitle,
    .Move = Move,
    .Position = Position,
    .SetTopmost = SetTopmost,
    .SetIcon = SetIcon,
    .Raise = Raise,
    .Present = Present,
    .NextEvent = NextEvent,
    .WaitEvent = WaitEvent,
    .Pointer = Pointer,
    .CaptureOutside = CaptureOutside,
    .SetDropTarget = SetDropTarget,
    .BeginSystemMove = BeginSystemMove,
};

} // namespace

const DisplayBackend& SdlBackend()
{
    return kSdlBackend;
}

} // namespace platform
