// Window classes and windows: creation, destruction, text, place and order.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "platform/api/error_text.h"
#include "platform/api/win_api.h"
#include "platform/common/ascii_case.h"
#include "platform/common/cp1252.h"
#include "platform/linux/window/screen_scale.h"
#include "platform/linux/window/window_objects.h"

namespace platform {
namespace {

// Holds the state that the functions here share: `windows` owns each window object, while
// `topLevels`, `active`, and the parent and child links are plain pointers into it. A window
// therefore has to leave those lists before its entry in `windows` is erased, as DestroyWindow
// does.
struct Registry {
    // Keyed by the lowercased name. Windows keep a raw pointer to their class, so an entry must
    // outlive the windows made from it.
    std::map<std::string, std::unique_ptr<WindowClass>> classes;
    std::map<HWND, std::unique_ptr<HWND__>> windows;
    std::vector<HWND> topLevels;
    // `selected` is the backend to open next, and `open` is the one in use. They can differ while
    // top-level windows keep the old one open.
    const DisplayBackend* selected = nullptr;
    const DisplayBackend* open = nullptr;
    // Remembers a failed opening, so that Display() does not try again on each call. Selecting a
    // backend clears it.
    bool openFailed = false;
    HWND active = nullptr;
    // The scale windows are shown at; chosen again when a backend is
    // selected anew.
    int scale = 1;
    bool scaleChosen = false;
};

// Built on the first call, so it can be used at whatever point of the program's start that call
// comes.
Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

// Finds a class whatever the case of its name, the predefined ones included, since they are
// registered before the lookup. A null name is looked up as an empty one.
WindowClass* FindClass(LPCSTR name)
{
    RegisterSystemClasses();
    auto& classes = TheRegistry().classes;
    auto found = classes.find(AsciiLowered(name ? name : ""));
    return found == classes.end() ? nullptr : found->second.get();
}

int BorderWidth(const HWND__& window)
{
    return (window.style & WS_BORDER) ? 1 : 0;
}

// Gives the frame one pixel for each position in the window's rect: a rect from (10, 20) to (110,
// 70) makes 100 * 50 = 5000. A negative side counts as zero. The old picture is lost, so the
// border and the client area must be drawn again afterwards.
void ResizeFrame(HWND__& window)
{
    const LONG width = window.rect.right - window.rect.left;
    const LONG height = window.rect.bottom - window.rect.top;
    window.frame.assign(static_cast<std::size_t>(std::max<LONG>(width, 0) * std::max<LONG>(height, 0)), 0);
}

// Marks the window and then its descendants for erasing and painting. A window that becomes
// visible needs this, as its children have update areas of their own.
void InvalidateTree(HWND window)
{
    InvalidateRect(window, nullptr, TRUE);
    for (HWND child : window->children)
        InvalidateTree(child);
}

} // namespace

// Keeps a pointer to the backend, which must outlive its use here. An open backend is closed only
// when another one is chosen and no top-level window is left, because the surfaces of existing
// windows belong to it. Otherwise Display() goes on returning the open one.
void SelectDisplayBackend(const DisplayBackend& backend)
{
    Registry& registry = TheRegistry();
    if (registry.open && registry.open != &backend && registry.topLevels.empty()) {
        registry.open->Close();
        registry.open = nullptr;
    }
    registry.openFailed = false;
    registry.selected = &backend;
    // Existing surfaces were made at the current scale, so it is chosen anew only when there are
    // none.
    if (registry.topLevels.empty())
        registry.scaleChosen = false;
}

namespace {

// A nonzero scale asked for in the environment wins over the screen's own. The screen's is held
// between 1 and kMostScreenScale, so a backend that reports 0 gives 1. `registry.open` must be set
// before the call.
void ChooseScale(Registry& registry)
{
    const int asked = AskedScale(std::getenv("ODELIX_SCALE"));
    registry.scale = asked ? asked : std::clamp(registry.open->ScreenScale(), 1, kMostScreenScale);
    registry.scaleChosen = true;
}

} // namespace

// Stays at the initial 1 until Display() has opened a backend and chosen the scale, so call
// Display() first, as CreateWindowEx does.
int WindowScale()
{
    return TheRegistry().scale;
}

// Returns the open backend, or opens the selected one, with SDL as the default. On failure the
// backend's own text becomes the last error; later calls return null without setting it again.
const DisplayBackend* Display()
{
    Registry& registry = TheRegistry();
    if (registry.open) {
        // The backend was selected again with no windows left: it stayed open, but its scale has
        // to be read again.
        if (!registry.scaleChosen)
            ChooseScale(registry);
        return registry.open;
    }
    if (registry.openFailed)
        return nullptr;
    const DisplayBackend& backend = registry.selected ? *registry.selected : SdlBackend();
    std::string error;
    if (!backend.Open(error)) {
        registry.openFailed = true;
        SetLastErrorText(ERROR_NO_DISPLAY, error);
        return nullptr;
    }
    // Set before ChooseScale, which asks the open backend for the screen's scale.
    registry.open = &backend;
    ChooseScale(registry);
    return registry.open;
}

bool IsLiveWindow(HWND window)
{
    // The handle is compared as a key and not dereferenced, so the handle of a destroyed window
    // can be passed here.
    return window && TheRegistry().windows.count(window) != 0;
}

// Climbs through child windows only. An owned window also has a parent, its owner, but counts as a
// top-level window itself. Null gives null.
HWND TopLevelOf(HWND window)
{
    while (window && window->child)
        window = window->parent;
    return window;
}

const std::vector<HWND>& TopLevelWindows()
{
    return TheRegistry().topLevels;
}

// A window joins the list only once it has a nonzero surface, so surface 0 finds nothing.
HWND WindowOfSurface(SurfaceId surface)
{
    for (HWND window : TheRegistry().topLevels)
        if (window->surface == surface)
            return window;
    return nullptr;
}

HWND ActiveWindow()
{
    return TheRegistry().active;
}

void SetActiveWindow(HWND window)
{
    TheRegistry().active = window;
}

// A null class name or title matches everything. Class names are compared without regard to case,
// titles exactly; among several matches the window made first wins.
HWND FindLocalWindow(LPCSTR className, LPCSTR title)
{
    const std::string wanted = AsciiLowered(className ? className : "");
    for (HWND window : TheRegistry().topLevels) {
        if (className && AsciiLowered(window->windowClass->name) != wanted)
            continue;
        if (title && window->text != title)
            continue;
        return window;
    }
    return nullptr;
}

// Adds up borders and child positions from the window to its top-level one, whose own position is
// left out because it is in screen pixels. For example, an 80 by 30 child at (10, 20), with
// one-pixel borders on it and its parent, starts at x = 1 + 10 + 1 = 12 and y = 1 + 20 + 1 = 22.
// Its client box is {12, 22, 90, 50}.
RECT ClientBoxInFrame(HWND window)
{
    LONG x = 0;
    LONG y = 0;
    for (HWND w = window; w; w = w->child ? w->parent : nullptr) {
        const int border = BorderWidth(*w);
        x += border;
        y += border;
        if (w->child) {
            x += w->rect.left;
            y += w->rect.top;
        }
    }
    const int border = BorderWidth(*window);
    return RECT {x, y, x + (window->rect.right - window->rect.left) - 2 * border,
                 y + (window->rect.bottom - window->rect.top) - 2 * border};
}

// The size passed on comes from `rect`, so `rect` and `frame` must change size together; otherwise
// the backend would read past the pixels. Hidden windows and those without a surface are skipped.
void PresentFrame(HWND topLevel)
{
    const DisplayBackend* display = Display();
    if (!display || !topLevel->surface || !topLevel->visible)
        return;
    display->Present(topLevel->surface, topLevel->frame.data(), topLevel->rect.right - topLevel->rect.left,
                     topLevel->rect.bottom - topLevel->rect.top);
}

} // namespace platform

using platform::TheRegistry;

// ---- window classes ----

ATOM RegisterClass(const WNDCLASS* lpWndClass)
{
    // The predefined classes come first, so that a program's class of the same name is refused as
    // a duplicate.
    platform::RegisterSystemClasses();
    if (!lpWndClass || !lpWndClass->lpszClassName || !lpWndClass->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& classes = TheRegistry().classes;
    const std::string key = AsciiLowered(lpWndClass->lpszClassName);
    if (classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto windowClass = std::make_unique<WindowClass>();
    windowClass->name = lpWndClass->lpszClassName;
    windowClass->proc = lpWndClass->lpfnWndProc;
    windowClass->background = lpWndClass->hbrBackground;
    windowClass->icon = lpWndClass->hIcon;
    classes[key] = std::move(windowClass);
    // The entry was just added, so the count is at least 1 and cannot be mistaken for the 0 that
    // reports failure.
    return static_cast<ATOM>(classes.size());
}

BOOL UnregisterClass(LPCSTR lpClassName, HINSTANCE)
{
    auto& registry = TheRegistry();
    const auto found = registry.classes.find(AsciiLowered(lpClassName ? lpClassName : ""));
    if (found == registry.classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // Goes through all windows, children included, since each holds a raw pointer to its class
    // that erasing would leave dangling.
    for (const auto& [window, object] : registry.windows) {
        if (object->windowClass == found->second.get()) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
    }
    registry.classes.erase(found);
    return TRUE;
}

// ---- making and ending windows ----

HWND CreateWindowEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int x, int y, int nWidth,
                    int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam)
{
    WindowClass* windowClass = platform::FindClass(lpClassName);
    if (!windowClass) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    const bool child = (dwStyle & WS_CHILD) != 0;
    // A child is later linked into its parent's list, so it cannot do without a live parent. For a
    // top-level window the handle names an owner, and one that is not live is simply dropped.
    if (child && !platform::IsLiveWindow(hWndParent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Opens the display if need be, which also settles the scale used for the surface below. On
    // failure Display() has dealt with the last error.
    const platform::DisplayBackend* display = platform::Display();
    if (!display)
        return nullptr;

    auto object = std::make_unique<HWND__>();
    HWND window = object.get();
    window->windowClass = windowClass;
    window->proc = windowClass->proc;
    window->text = lpWindowName ? lpWindowName : "";
    window->style = dwStyle;
    window->exStyle = dwExStyle;
    window->parent = platform::IsLiveWindow(hWndParent) ? hWndParent : nullptr;
    window->child = child;
    // For a child the menu argument carries its control id.
    window->id = child ? static_cast<int>(reinterpret_cast<std::intptr_t>(hMenu)) : 0;
    window->rect = RECT {x, y, x + nWidth, y + nHeight};
    window->topmost = (dwExStyle & WS_EX_TOPMOST) != 0;
    window->acceptFiles = (dwExStyle & WS_EX_ACCEPTFILES) != 0;
    auto& registry = TheRegistry();
    // Entered before the first message, so that the window procedure can already use the handle:
    // the functions here refuse handles that are not in this map.
    registry.windows[window] = std::move(object);
    CREATESTRUCT create {};
    create.lpCreateParams = lpParam;
    create.hInstance = hInstance;
    create.hMenu = hMenu;
    create.hwndParent = hWndParent;
    create.cy = nHeight;
    create.cx = nWidth;
    create.y = y;
    create.x = x;
    create.style = static_cast<LONG>(dwStyle);
    create.lpszName = lpWindowName;
    create.lpszClass = lpClassName;
    create.dwExStyle = dwExStyle;
    // Before the window is shown or linked to its parent: a window
    // procedure that refuses it leaves nothing behind.
    if (window->proc && !SendMessage(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        // The procedure may have queued messages for the window before refusing it; they go before
        // the object is freed.
        platform::DiscardMessagesFor(window);
        registry.windows.erase(window);
        return nullptr;
    }

    if (child) {
        window->parent->children.push_back(window);
    } else {
        platform::ResizeFrame(*window);
        platform::SurfaceShape shape;
        shape.title = platform::Cp1252ToUtf8(window->text);
        shape.x = x;
        shape.y = y;
        shape.width = nWidth;
        shape.height = nHeight;
        shape.scale = platform::WindowScale();
        shape.topmost = window->topmost;
        // "#32768" is the class name Windows gives to menu windows. The backend treats such a
        // surface as a popup.
        shape.popupMenu = windowClass->name == "#32768";
        window->surface = display->CreateSurface(shape);
        // Without a surface the window is not yet in `topLevels`, so erasing its entry is enough
        // to undo the creation.
        if (!window->surface) {
            registry.windows.erase(window);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        registry.topLevels.push_back(window);
        platform::UpdateDropTarget(window);
        platform::ListenForOtherInstances(window);
        const std::vector<platform::IconPicture> icon = platform::IconPictures(windowClass->icon);
        if (!icon.empty())
            display->SetIcon(window->surface, icon);
    }
    // By now the window is linked and, if top-level, has its surface, so the procedure can create
    // children in it.
    SendMessage(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create));
    // Done after WM_CREATE, so that children made during that message are marked for painting
    // along with the window.
    if (dwStyle & WS_VISIBLE) {
        window->visible = true;
        if (!child) {
            platform::DrawNonClient(window);
            platform::SetActiveWindow(window);
        }
        platform::InvalidateTree(window);
    }
    return window;
}

HWND CreateWindow(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int x, int y, int nWidth, int nHeight,
                  HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam)
{
    return CreateWindowEx(0, lpClassName, lpWindowName, dwStyle, x, y, nWidth, nHeight, hWndParent, hMenu, hInstance,
                          lpParam);
}

// Takes the window apart from the outside in: owned windows, then WM_DESTROY while its children
// still exist, then the children, its links and surface, its queued messages, and last the object.
// After the final erase the handle must not be dereferenced.
BOOL DestroyWindow(HWND hWnd)
{
    if (!platform::IsLiveWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Windows this one owns go with it.
    auto& registry = TheRegistry();
    // Collected first, because each nested DestroyWindow changes `topLevels` and would invalidate
    // a loop over it. An owned window that has already gone by its turn is refused by the check at
    // the top.
    std::vector<HWND> owned;
    for (HWND other : registry.topLevels)
        if (other->parent == hWnd)
            owned.push_back(other);
    for (HWND other : owned)
        DestroyWindow(other);

    platform::StopListeningFor(hWnd);
    SendMessage(hWnd, WM_DESTROY, 0, 0);
    // Each child removes itself from this list as it is destroyed, so the last one is fetched anew
    // until none is left.
    while (!hWnd->children.empty())
        DestroyWindow(hWnd->children.back());
    if (hWnd->child) {
        auto& siblings = hWnd->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), hWnd), siblings.end());
    } else {
        const platform::DisplayBackend* display = platform::Display();
        if (display)
            display->DestroySurface(hWnd->surface);
        auto& tops = registry.topLevels;
        // Removed before the search for the next active window, which could otherwise pick the one
        // going away.
        tops.erase(std::remove(tops.begin(), tops.end(), hWnd), tops.end());
        if (registry.active == hWnd) {
            // The keyboard goes to the owner, or else to the newest window
            // left; without a window manager nobody else hands it on.
            HWND next = platform::IsLiveWindow(hWnd->parent) ? hWnd->parent : nullptr;
            for (auto other = tops.rbegin(); !next && other != tops.rend(); ++other)
                if ((*other)->visible)
                    next = *other;
            registry.active = next;
            if (next && display)
                display->Raise(next->surface);
        }
    }
    // Comes after WM_DESTROY and the children's end, so messages queued during those steps are
    // dropped too.
    platform::DiscardMessagesFor(hWnd);
    registry.windows.erase(hWnd);
    return TRUE;
}

// ---- finding, showing, titles and state ----

HWND FindWindow(LPCSTR lpClassName, LPCSTR lpWindowName)
{
    // This process's windows come first. A handle found in another process is not a live window
    // here, so IsWindow and the functions that check for one refuse it.
    if (HWND local = platform::FindLocalWindow(lpClassName, lpWindowName))
        return local;
    return platform::FindRemoteWindow(lpClassName, lpWindowName);
}

BOOL IsWindow(HWND hWnd)
{
    return platform::IsLiveWindow(hWnd) ? TRUE : FALSE;
}

// Returns whether the window was visible before, not whether the call succeeded. Asking for the
// present state changes nothing and causes no repaint.
BOOL ShowWindow(HWND hWnd, int nCmdShow)
{
    if (!platform::IsLiveWindow(hWnd))
        return FALSE;
    const bool wasVisible = hWnd->visible;
    const bool show = nCmdShow != SW_HIDE;
    if (show == wasVisible)
        return wasVisible;
    // `visible` and the WS_VISIBLE style bit are changed together, so that both tell the same.
    hWnd->visible = show;
    if (show) {
        hWnd->style |= WS_VISIBLE;
        if (!hWnd->child)
            platform::DrawNonClient(hWnd);
        platform::InvalidateTree(hWnd);
    } else {
        hWnd->style &= ~WS_VISIBLE;
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL SetWindowText(HWND hWnd, LPCSTR lpString)
{
    if (!platform::IsLiveWindow(hWnd))
        return FALSE;
    hWnd->text = lpString ? lpString : "";
    // A top-level title is shown by the display, which takes UTF-8. A child draws its text itself
    // and so has to be repainted.
    if (!hWnd->child) {
        if (const platform::DisplayBackend* display = platform::Display())
            display->SetTitle(hWnd->surface, platform::Cp1252ToUtf8(hWnd->text));
    } else {
        InvalidateRect(hWnd, nullptr, TRUE);
    }
    return TRUE;
}

int GetWindowText(HWND hWnd, LPSTR lpString, int nMaxCount)
{
    if (!platform::IsLiveWindow(hWnd) || !lpString || nMaxCount <= 0)
        return 0;
    // Leaves room for the terminator: with "Options" and a count of 5, four characters are copied,
    // "Opti" is stored and 4 is returned.
    const std::size_t length = std::min<std::size_t>(hWnd->text.size(), static_cast<std::size_t>(nMaxCount - 1));
    std::memcpy(lpString, hWnd->text.data(), length);
    lpString[length] = '\0';
    return static_cast<int>(length);
}

// Changes the class, so the new background applies to every window of that class, not just this
// one. Nothing is repainted here. The result is the previous brush, or 0 for a dead window or
// another index.
ULONG_PTR SetClassLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    if (!platform::IsLiveWindow(hWnd) || nIndex != GCLP_HBRBACKGROUND)
        return 0;
    HBRUSH previous = hWnd->windowClass->background;
    hWnd->windowClass->background = reinterpret_cast<HBRUSH>(dwNewLong);
    return reinterpret_cast<ULONG_PTR>(previous);
}

namespace {

// The one value a window keeps at an index, or nullptr with the reason set.
LONG_PTR* WindowLongAt(HWND hWnd, int nIndex)
{
    if (!platform::IsLiveWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (nIndex != GWLP_USERDATA) {
        SetLastError(ERROR_INVALID_INDEX);
        return nullptr;
    }
    return &hWnd->userData;
}

} // namespace

// Returns the value that was stored before. A result of 0 can mean a stored zero as well as a
// failure.
LONG_PTR SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    LONG_PTR* value = WindowLongAt(hWnd, nIndex);
    return value ? std::exchange(*value, dwNewLong) : 0;
}

LONG_PTR GetWindowLongPtr(HWND hWnd, int nIndex)
{
    const LONG_PTR* value = WindowLongAt(hWnd, nIndex);
    return value ? *value : 0;
}

// Returns whether the window was disabled before the call, so that a caller can restore that
// state.
BOOL EnableWindow(HWND hWnd, BOOL bEnable)
{
    if (!platform::IsLiveWindow(hWnd))
        return FALSE;
    const bool wasDisabled = !hWnd->enabled;
    hWnd->enabled = bEnable != FALSE;
    // Whether files may be dropped depends on `enabled`, so the display is told after the change.
    platform::UpdateDropTarget(hWnd);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hWnd)
{
    return platform::IsLiveWindow(hWnd) && hWnd->enabled ? TRUE : FALSE;
}

// ---- places and sizes ----

BOOL GetWindowRect(HWND hWnd, RECT* lpRect)
{
    if (!platform::IsLiveWindow(hWnd) || !lpRect)
        return FALSE;
    // On the screen a frame pixel is a block of the window scale.
    if (hWnd->child) {
        // The box leaves out the child's border, so the border is subtracted again below. At scale
        // 2, a child at (10, 20) of size 80 by 30 in a borderless window standing at (100, 50)
        // gives left 100 + 20 = 120, top 50 + 40 = 90, right 280 and bottom 150.
        const RECT box = platform::ClientBoxInFrame(hWnd);
        const HWND top = platform::TopLevelOf(hWnd);
        RECT outer {};
        // Takes the top-level branch below, which also refreshes the stored place of that window.
        GetWindowRect(top, &outer);
        const int border = platform::BorderWidth(*hWnd);
        const LONG left = outer.left + platform::ToScreen(box.left - border);
        const LONG topEdge = outer.top + platform::ToScreen(box.top - border);
        *lpRect = RECT {left, topEdge, left + platform::ToScreen(hWnd->rect.right - hWnd->rect.left),
                        topEdge + platform::ToScreen(hWnd->rect.bottom - hWnd->rect.top)};
        return TRUE;
    }
    // The display may have moved the window (a window manager): ask it.
    if (const platform::DisplayBackend* display = platform::Display()) {
        int x = 0;
        int y = 0;
        if (display->Position(hWnd->surface, x, y)) {
            const LONG width = hWnd->rect.right - hWnd->rect.left;
            const LONG height = hWnd->rect.bottom - hWnd->rect.top;
            // The query updates the stored place but keeps the size, which stays in frame pixels;
            // only the result is scaled. If the display gives no position, the last known one is
            // used.
            hWnd->rect = RECT {x, y, x + width, y + height};
        }
    }
    *lpRect =
        RECT {hWnd->rect.left, hWnd->rect.top, hWnd->rect.left + platform::ToScreen(hWnd->rect.right - hWnd->rect.left),
              hWnd->rect.top + platform::ToScreen(hWnd->rect.bottom - hWnd->rect.top)};
    return TRUE;
}

// The result starts at (0, 0) and is in frame pixels, unlike GetWindowRect's screen pixels. A
// bordered window of 100 by 50 gives 98 by 48.
BOOL GetClientRect(HWND hWnd, RECT* lpRect)
{
    if (!platform::IsLiveWindow(hWnd) || !lpRect)
        return FALSE;
    const RECT box = platform::ClientBoxInFrame(hWnd);
    *lpRect = RECT {0, 0, box.right - box.left, box.bottom - box.top};
    return TRUE;
}

// Works in the order size, place, stacking, showing, each part governed by its own flag. `width`
// and `height` hold the new size once it is set, so the move that follows keeps it.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags)
{
    if (!platform::IsLiveWindow(hWnd))
        return FALSE;
    const platform::DisplayBackend* display = platform::Display();
    LONG width = hWnd->rect.right - hWnd->rect.left;
    LONG height = hWnd->rect.bottom - hWnd->rect.top;
    // An unchanged size is skipped, which spares the frame from being cleared and redrawn.
    if (!(uFlags & SWP_NOSIZE) && (cx != width || cy != height)) {
        width = cx;
        height = cy;
        hWnd->rect.right = hWnd->rect.left + width;
        hWnd->rect.bottom = hWnd->rect.top + height;
        if (!hWnd->child) {
            // Resizing a top-level surface is not offered by the display table.
            platform::ResizeFrame(*hWnd);
            // ResizeFrame has cleared the border along with the rest, and painting the client area
            // does not bring it back.
            platform::DrawNonClient(hWnd);
        }
        InvalidateRect(hWnd, nullptr, TRUE);
    }
    if (!(uFlags & SWP_NOMOVE)) {
        hWnd->rect = RECT {X, Y, X + width, Y + height};
        // A child has no surface to move. Its parent is repainted instead, since the area it left
        // must be drawn again.
        if (!hWnd->child && display) {
            display->Move(hWnd->surface, X, Y);
            // A window manager may have refused the move: the window
            // stands where the display says.
            if (int x = 0, y = 0; display->Position(hWnd->surface, x, y))
                hWnd->rect = RECT {x, y, x + width, y + height};
        } else if (hWnd->child && hWnd->parent)
            InvalidateRect(hWnd->parent, nullptr, TRUE);
    }
    // Stacking is handled for top-level windows and the three special handles; any other value
    // leaves the order as it is.
    if (!(uFlags & SWP_NOZORDER) && !hWnd->child && display) {
        if (hWndInsertAfter == HWND_TOPMOST) {
            hWnd->topmost = true;
            display->SetTopmost(hWnd->surface, true);
        } else if (hWndInsertAfter == HWND_NOTOPMOST) {
            hWnd->topmost = false;
            display->SetTopmost(hWnd->surface, false);
        } else if (hWndInsertAfter == HWND_TOP) {
            display->Raise(hWnd->surface);
        }
    }
    // Comes last, so that the window is shown with its new size and place.
    if ((uFlags & SWP_SHOWWINDOW) && !hWnd->visible)
        ShowWindow(hWnd, SW_SHOW);
    return TRUE;
}

BOOL BringWindowToTop(HWND hWnd)
{
    if (!platform::IsLiveWindow(hWnd))
        return FALSE;
    // A child cannot be raised by itself, so the surface and the keyboard go to the top-level
    // window it belongs to.
    HWND top = platform::TopLevelOf(hWnd);
    if (const platform::DisplayBackend* display = platform::Display())
        display->Raise(top->surface);
    platform::SetActiveWindow(top);
    return TRUE;
}

// Sizes are in screen pixels, not divided by the window scale. An index other than these two gives
// 0, as does a missing display.
int GetSystemMetrics(int nIndex)
{
    const platform::DisplayBackend* display = platform::Display();
    if (!display)
        return 0;
    int width = 0;
    int height = 0;
    display->ScreenSize(width, height);
    switch (nIndex) {
    case SM_CXSCREEN:
        return width;
    case SM_CYSCREEN:
        return height;
    default:
        return 0;
    }
}
