// TrackPopupMenu: the menu's windows and the modal loop that takes the
// mouse and the keyboard until an item is chosen or the menu is dismissed.
#include <map>
#include <memory>
#include <vector>

#include "platform/api/win_api.h"
#include "platform/linux/window/menu_layout.h"
#include "platform/linux/window/screen_scale.h"
#include "platform/linux/window/window_objects.h"

namespace platform {
namespace {

constexpr const char* kMenuClass = "#32768";
// The longest wait for an event before the modal loop goes round again and paints what has become
// pending.
constexpr int kIdleWaitMilliseconds = 100;

// One open menu window: the root menu or a submenu opened from it.
struct Level {
    HMENU menu = nullptr;
    HWND window = nullptr;
    MenuLayout layout;
    // An index into the menu's items and into the layout's boxes alike; -1 when nothing is
    // highlighted.
    int selected = -1;
};

// The state of one TrackPopupMenu call. The first level is the root menu, and each later one was
// opened from the selected item of the level before it. The loop runs until done is set; chosen
// tells a choice from a dismissal.
struct Tracker {
    HWND owner = nullptr;
    // Whether releasing the right button chooses an item too, as TPM_RIGHTBUTTON asks.
    bool eitherButton = false;
    std::vector<std::unique_ptr<Level>> levels;
    bool done = false;
    bool chosen = false;
    UINT_PTR chosenId = 0;
};

// Lets the window procedure, which is given only a window, find the level it must draw. The levels
// belong to the Tracker, so an entry must go before its level does.
std::map<HWND, const Level*>& LevelOfWindow()
{
    static std::map<HWND, const Level*> levels;
    return levels;
}

LRESULT MenuWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint {};
        HDC dc = BeginPaint(window, &paint);
        auto found = LevelOfWindow().find(window);
        // A window without an entry, or whose menu is gone, still goes through BeginPaint and
        // EndPaint; otherwise its update would stay pending.
        if (found != LevelOfWindow().end())
            if (const HMENU__* menu = LookUpMenu(found->second->menu))
                DrawMenu(dc, *menu, found->second->selected);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

void RegisterMenuClass()
{
    static bool registered = false;
    if (registered)
        return;
    WNDCLASS menuClass {};
    menuClass.lpfnWndProc = MenuWindowProc;
    menuClass.lpszClassName = kMenuClass;
    // Set only on success, so a failed registration is tried again for the next menu.
    registered = RegisterClass(&menuClass) != 0;
}

// Gives null for -1, for an index past the end and for a menu that no longer exists, so callers
// can pass a level's selection unchecked. The pointer is into the menu's own list and must not be
// kept across a change to it.
const MenuItem* ItemAt(const Level& level, int index)
{
    const HMENU__* menu = LookUpMenu(level.menu);
    if (!menu || index < 0 || static_cast<std::size_t>(index) >= menu->items.size())
        return nullptr;
    return &menu->items[std::size_t(index)];
}

bool OpenLevel(Tracker& tracker, HMENU menu, MenuLayout layout, POINT place)
{
    auto level = std::make_unique<Level>();
    level->menu = menu;
    level->layout = std::move(layout);
    level->window = CreateWindowEx(WS_EX_TOPMOST, kMenuClass, "", WS_POPUP, place.x, place.y, level->layout.width,
                                   level->layout.height, tracker.owner, nullptr, nullptr, nullptr);
    if (!level->window)
        return false;
    // Entered before the window is shown, so its first paint finds the level. The level is held by
    // pointer, so this address stays good when the vector grows.
    LevelOfWindow()[level->window] = level.get();
    // Shown without taking the keyboard from the window that has it.
    ShowWindow(level->window, SW_SHOW);
    tracker.levels.push_back(std::move(level));
    return true;
}

// Closes the deepest level first and keeps the levels before `first`; 0 closes the whole menu.
void CloseLevelsFrom(Tracker& tracker, std::size_t first)
{
    while (tracker.levels.size() > first) {
        // The entry goes first, so a message sent during DestroyWindow cannot reach a level about
        // to be freed.
        LevelOfWindow().erase(tracker.levels.back()->window);
        DestroyWindow(tracker.levels.back()->window);
        tracker.levels.pop_back();
    }
}

void Select(Tracker& tracker, std::size_t depth, int index)
{
    Level& level = *tracker.levels[depth];
    // Moving within the same item changes nothing, so the submenu opened from it stays open.
    if (level.selected == index)
        return;
    // Deeper levels belong to the item that was selected until now, so they close before the
    // selection moves.
    CloseLevelsFrom(tracker, depth + 1);
    level.selected = index;
    InvalidateRect(level.window, nullptr, FALSE);
}

bool OpensSubmenu(const MenuItem* item)
{
    return item && (item->flags & MF_POPUP) && !(item->flags & (MF_GRAYED | MF_DISABLED));
}

// Opens the submenu of the level's selected item, unless it is open.
void OpenSubmenu(Tracker& tracker, std::size_t depth)
{
    const Level& level = *tracker.levels[depth];
    const MenuItem* item = ItemAt(level, level.selected);
    // A level beyond this one is already the selected item's submenu, because Select closes deeper
    // levels whenever the selection changes.
    if (!OpensSubmenu(item) || tracker.levels.size() > depth + 1)
        return;
    const HMENU__* submenu = LookUpMenu(item->submenu);
    if (!submenu)
        return;
    MenuLayout layout = LayOutMenu(*submenu);
    RECT parent {};
    GetWindowRect(level.window, &parent);
    const POINT place =
        PlaceSubmenu(parent, level.layout.items[std::size_t(level.selected)], layout.width, layout.height);
    OpenLevel(tracker, item->submenu, std::move(layout), place);
}

void Choose(Tracker& tracker, const MenuItem& item)
{
    tracker.chosen = true;
    tracker.chosenId = item.id;
    tracker.done = true;
}

// The deepest level under a screen point, and the item there (-1 on the
// edge or a separator).
bool HitTest(const Tracker& tracker, int x, int y, std::size_t& depth, int& index)
{
    // Goes from the deepest level back, because a submenu may lie over its parent and must get the
    // point first.
    for (std::size_t d = tracker.levels.size(); d-- > 0;) {
        const Level& level = *tracker.levels[d];
        RECT place {};
        GetWindowRect(level.window, &place);
        if (x < place.left || x >= place.right || y < place.top || y >= place.bottom)
            continue;
        depth = d;
        index = -1;
        // Windows are placed in screen pixels but the layout is in frame pixels: at scale 2, 31
        // screen pixels from the edge are frame pixel 15.
        const int localX = ToFrame(x - place.left);
        const int localY = ToFrame(y - place.top);
        for (std::size_t i = 0; i < level.layout.items.size(); ++i) {
            const RECT& box = level.layout.items[i];
            if (localX >= box.left && localX < box.right && localY >= box.top && localY < box.bottom) {
                const MenuItem* item = ItemAt(level, static_cast<int>(i));
                if (item && !(item->flags & MF_SEPARATOR))
                    index = static_cast<int>(i);
            }
        }
        return true;
    }
    return false;
}

void Point(Tracker& tracker, int x, int y)
{
    std::size_t depth = 0;
    int index = -1;
    if (!HitTest(tracker, x, y, depth, index)) {
        // Off the menus the deepest one loses its highlight.
        Select(tracker, tracker.levels.size() - 1, -1);
        return;
    }
    // Pointing at another item of a parent menu closes the submenus below it; pointing into a
    // submenu leaves the parents' highlights alone.
    Select(tracker, depth, index);
    OpenSubmenu(tracker, depth);
}

// A press selects, or dismisses the menu when it falls outside; the release chooses. A release
// needs no press before it, so the button can be held down, dragged to an item and let go there.
void HandleButton(Tracker& tracker, const BackendEvent& event)
{
    if (event.button == MouseButton::Middle)
        return;
    std::size_t depth = 0;
    int index = -1;
    const bool inside = HitTest(tracker, event.x, event.y, depth, index);
    if (event.down) {
        if (!inside) {
            tracker.done = true;
            return;
        }
        Point(tracker, event.x, event.y);
        return;
    }
    // A release outside is ignored, so letting go of the click that opened the menu does not close
    // it.
    if (!inside || (event.button == MouseButton::Right && !tracker.eitherButton))
        return;
    const MenuItem* item = ItemAt(*tracker.levels[depth], index);
    if (item && IsChoosable(*item) && !(item->flags & MF_POPUP))
        Choose(tracker, *item);
}

// The next item from `from` in the direction of step, wrapping at the ends and passing over
// separators but not grayed items. Starting from -1 it begins at the first or the last item. It
// gives -1 when there are only separators or no items.
int NextSelectable(const Level& level, int from, int step)
{
    const int count = static_cast<int>(level.layout.items.size());
    int index = from;
    for (int tried = 0; tried < count; ++tried) {
        // Adding count keeps the remainder from being negative: with 4 items, a step of -1 from 0
        // gives (0 - 1 + 4) % 4 = 3.
        index = index < 0 ? (step > 0 ? 0 : count - 1) : (index + step + count) % count;
        const MenuItem* item = ItemAt(level, index);
        if (item && !(item->flags & MF_SEPARATOR))
            return index;
    }
    return -1;
}

// Enter on the selected item: chooses it, or opens its submenu with the
// submenu's first item selected.
void Enter(Tracker& tracker)
{
    const std::size_t depth = tracker.levels.size() - 1;
    const Level& level = *tracker.levels[depth];
    const MenuItem* item = ItemAt(level, level.selected);
    if (!item)
        return;
    if (OpensSubmenu(item)) {
        OpenSubmenu(tracker, depth);
        // The submenu may have failed to open, so the new level is checked for before it is used.
        if (tracker.levels.size() > depth + 1)
            Select(tracker, depth + 1, NextSelectable(*tracker.levels[depth + 1], -1, 1));
    } else if (IsChoosable(*item) && !(item->flags & MF_POPUP)) {
        Choose(tracker, *item);
    }
}

// Searches only the deepest level. A key with one match acts like Enter on that item; a disabled
// item is then just highlighted.
void HandleLetter(Tracker& tracker, char key)
{
    const std::size_t depth = tracker.levels.size() - 1;
    const Level& level = *tracker.levels[depth];
    std::vector<int> matches;
    for (int i = 0; i < static_cast<int>(level.layout.items.size()); ++i)
        if (const MenuItem* item = ItemAt(level, i); item && !(item->flags & MF_SEPARATOR) && ItemKey(*item) == key)
            matches.push_back(i);
    if (matches.empty())
        return;
    if (matches.size() == 1) {
        Select(tracker, depth, matches.front());
        Enter(tracker);
        return;
    }
    // Several items share the key: each press selects the next of them.
    int next = matches.front();
    for (int index : matches)
        if (index > level.selected) {
            next = index;
            break;
        }
    Select(tracker, depth, next);
}

// Acts on key presses alone, and on the deepest open level.
void HandleKey(Tracker& tracker, const BackendEvent& event)
{
    if (!event.down)
        return;
    if (event.alt || event.virtualKey == VK_MENU) {
        // Alt ends the menu; what it was pressed with (Alt+F4) then goes
        // to the program's windows.
        tracker.done = true;
        if (event.virtualKey != VK_MENU)
            RouteDisplayEvent(event);
        return;
    }
    const std::size_t depth = tracker.levels.size() - 1;
    Level& level = *tracker.levels[depth];
    switch (event.virtualKey) {
    case VK_DOWN:
    case VK_UP:
        Select(tracker, depth, NextSelectable(level, level.selected, event.virtualKey == VK_DOWN ? 1 : -1));
        return;
    case VK_RIGHT:
        // Checked here because Enter would choose a plain item, which the right arrow must not do.
        if (OpensSubmenu(ItemAt(level, level.selected)))
            Enter(tracker);
        return;
    case VK_LEFT:
    case VK_ESCAPE:
        // In a submenu both keys close just that level, and the parent keeps its selection. At the
        // root Escape ends the menu and the left arrow does nothing.
        if (depth > 0)
            CloseLevelsFrom(tracker, depth);
        else if (event.virtualKey == VK_ESCAPE)
            tracker.done = true;
        return;
    case VK_RETURN:
        Enter(tracker);
        return;
    default:
        // The virtual-key codes of letters and digits equal their ASCII characters, so the code
        // itself can be compared with an item's key.
        if ((event.virtualKey >= 'A' && event.virtualKey <= 'Z') ||
            (event.virtualKey >= '0' && event.virtualKey <= '9'))
            HandleLetter(tracker, static_cast<char>(event.virtualKey));
        return;
    }
}

// Mouse and key events are the menu's own. What it does not use goes to RouteDisplayEvent, so the
// program's windows keep working while the menu is open.
void Handle(Tracker& tracker, const BackendEvent& event)
{
    switch (event.kind) {
    case BackendEventKind::MouseButton:
        HandleButton(tracker, event);
        break;
    case BackendEventKind::MouseMotion:
        Point(tracker, event.x, event.y);
        break;
    case BackendEventKind::Key:
        HandleKey(tracker, event);
        break;
    case BackendEventKind::CloseRequest:
        tracker.done = true;
        RouteDisplayEvent(event);
        break;
    case BackendEventKind::FocusGained:
        // The menu's keyboard grab moves the display's focus; the window
        // that had the keyboard keeps it.
        break;
    case BackendEventKind::CaptureLost:
        // As on Windows, the menu ends when its owner loses the focus or
        // the menu cannot keep the mouse.
        tracker.done = true;
        break;
    case BackendEventKind::Drop: {
        // While the menu holds the pointer, the display may name the menu
        // as the drop's target; the files are the owner's, kept for when
        // the menu closes.
        BackendEvent drop = event;
        // The order matters: acceptFiles is read only once the window is known to be live. A drop
        // on a live window that takes files keeps its target.
        if (!drop.surface || !IsLiveWindow(WindowOfSurface(drop.surface)) ||
            !WindowOfSurface(drop.surface)->acceptFiles)
            drop.surface = tracker.owner ? tracker.owner->surface : 0;
        RouteDisplayEvent(drop);
        break;
    }
    default:
        RouteDisplayEvent(event);
        break;
    }
}

// True while a menu is open. Window procedures run inside the modal loop, and one that calls
// TrackPopupMenu again gets FALSE.
bool& Tracking()
{
    static bool tracking = false;
    return tracking;
}

} // namespace
} // namespace platform

// Returns only when the menu has closed. With TPM_RETURNCMD the result is the chosen id; without
// it the id is posted to hWnd as WM_COMMAND and the result is TRUE. Dismissal gives FALSE, which
// an item with id 0 cannot be told from under TPM_RETURNCMD.
BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT*)
{
    using namespace platform;
    const DisplayBackend* display = Display();
    const HMENU__* menu = LookUpMenu(hMenu);
    if (!display || !menu || menu->items.empty() || !IsLiveWindow(hWnd) || Tracking())
        return FALSE;
    RegisterMenuClass();
    Tracker tracker;
    tracker.owner = TopLevelOf(hWnd);
    tracker.eitherButton = (uFlags & TPM_RIGHTBUTTON) != 0;
    MenuLayout layout = LayOutMenu(*menu);
    const POINT place = PlaceMenu(x, y, layout.width, layout.height);
    if (!OpenLevel(tracker, hMenu, std::move(layout), place))
        return FALSE;
    Tracking() = true;
    // A program window holding the mouse gives it up before the menu takes it through the root
    // window's surface.
    ReleaseCapture();
    display->CaptureOutside(tracker.levels.front()->window->surface);
    while (!tracker.done) {
        // Handling an event only marks menu windows as needing paint, so the new highlight appears
        // here, before the next wait.
        PaintPendingWindows();
        BackendEvent event;
        if (!display->NextEvent(event)) {
            display->WaitEvent(kIdleWaitMilliseconds, {});
            continue;
        }
        Handle(tracker, event);
    }
    // The mouse is given back while the root window still exists; only then are the windows
    // destroyed.
    display->CaptureOutside(0);
    CloseLevelsFrom(tracker, 0);
    Tracking() = false;
    if (!tracker.chosen)
        return FALSE;
    // WM_COMMAND carries the id in the low 16 bits, so a larger one is cut: 0x12345 becomes
    // 0x2345.
    const WORD id = LOWORD(tracker.chosenId);
    if (uFlags & TPM_RETURNCMD)
        return id;
    PostMessage(hWnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    return TRUE;
}
