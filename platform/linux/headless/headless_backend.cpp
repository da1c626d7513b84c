// The display without a screen: surfaces are frames in memory and events
// come from the test.
#include <deque>
#include <fstream>
#include <map>

#include "tests/support/headless_display.h"
#include "platform/linux/gdi/png_file.h"
#include "platform/linux/window/display_backend.h"
#include "platform/linux/window/menu_layout.h"
#include "platform/linux/window/window_objects.h"

namespace platform {
namespace {

struct HeadlessSurface {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool topmost = false;
    bool acceptsDrops = true;
    std::vector<std::uint32_t> shown;
};

struct HeadlessState {
    int screenWidth = 1024;
    int screenHeight = 768;
    std::map<SurfaceId, HeadlessSurface> surfaces;
    SurfaceId nextId = 1;
    std::deque<BackendEvent> events;
    PointerState pointer;
    std::function<void(HWND, const headless::Picture&)> observer;
};

HeadlessState& State()
{
    static HeadlessState state;
    return state;
}

HeadlessSurface* Find(SurfaceId id)
{
    auto found = State().surfaces.find(id);
    return found == State().surfaces.end() ? nullptr : &found->second;
}

bool Open(std::string&)
{
    return true;
}

void Close()
{
    State().surfaces.clear();
    State().events.clear();
}

void ScreenSize(int& width, int& height)
{
    width = State().screenWidth;
    height = State().screenHeight;
}

SurfaceId CreateSurface(const SurfaceShape& shape)
{
    HeadlessState& state = State();
    const SurfaceId id = state.nextId++;
    HeadlessSurface surface;
    surface.x = shape.x;
    surface.y = shape.y;
    surface.width = shape.width;
    surface.height = shape.height;
    surface.topmost = shape.topmost;
    state.surfaces[id] = std::move(surface);
    return id;
}

void DestroySurface(SurfaceId id)
{
    State().surfaces.erase(id);
}

void SetTitle(SurfaceId, const std::string&) {}

void Move(SurfaceId id, int x, int y)
{
    if (HeadlessSurface* surface = Find(id)) {
        surface->x = x;
        surface->y = y;
    }
}

bool Position(SurfaceId id, int& x, int& y)
{
    HeadlessSurface* surface = Find(id);
    if (!surface)
        return false;
    x = surface->x;
    y = surface->y;
    return true;
}

void SetTopmost(SurfaceId id, bool topmost)
{
    if (HeadlessSurface* surface = Find(id))
        surface->topmost = topmost;
}

void SetIcon(SurfaceId, const std::uint32_t*, int, int) {}

void Raise(SurfaceId) {}

void Present(SurfaceId id, const std::uint32_t* pixels, int width, int height)
{
    HeadlessSurface* surface = Find(id);
    if (!surface)
        return;
    surface->width = width;
    surface->height = height;
    surface->shown.assign(pixels, pixels + std::size_t(width) * std::size_t(height));
    if (State().observer) {
        headless::Picture picture {width, height, surface->shown};
        State().observer(WindowOfSurface(id), picture);
    }
}

bool NextEvent(BackendEvent& event)
{
    HeadlessState& state = State();
    if (state.events.empty())
        return false;
    event = std::move(state.events.front());
    state.events.pop_front();
    // The pointer is where the events taken so far have left it.
    if (event.kind == BackendEventKind::MouseButton || event.kind == BackendEventKind::MouseMotion) {
        state.pointer.x = event.x;
        state.pointer.y = event.y;
        if (event.kind == BackendEventKind::MouseButton) {
            if (event.button == MouseButton::Left)
                state.pointer.leftDown = event.down;
            else if (event.button == MouseButton::Right)
                state.pointer.rightDown = event.down;
        }
    }
    return true;
}

void WaitEvent(int) {}

PointerState Pointer()
{
    return State().pointer;
}

// Headless input already reaches the program wherever it happens.
void CaptureOutside(SurfaceId) {}

void SetDropTarget(SurfaceId id, bool accepts)
{
    if (HeadlessSurface* surface = Find(id))
        surface->acceptsDrops = accepts;
}

const DisplayBackend kHeadlessBackend {
    "headless", Open,       Close, ScreenSize, CreateSurface, DestroySurface, SetTitle, Move,
    Position,   SetTopmost, SetIcon, Raise,    Present,       NextEvent,      WaitEvent, Pointer,
    CaptureOutside, SetDropTarget,
};

// The surface under a screen point, the topmost ones first, then the
// newest.
SurfaceId SurfaceAt(int x, int y)
{
    SurfaceId best = 0;
    bool bestTopmost = false;
    for (const auto& [id, surface] : State().surfaces) {
        HWND window = WindowOfSurface(id);
        if (!window || !window->visible)
            continue;
        if (x < surface.x || y < surface.y || x >= surface.x + surface.width || y >= surface.y + surface.height)
            continue;
        if (!best || surface.topmost || !bestTopmost) {
            best = id;
            bestTopmost = surface.topmost;
        }
    }
    return best;
}

void Queue(BackendEvent event)
{
    State().events.push_back(std::move(event));
}

void QueueButton(int x, int y, bool right, bool down)
{
    BackendEvent event;
    event.kind = BackendEventKind::MouseButton;
    event.x = x;
    event.y = y;
    event.button = right ? MouseButton::Right : MouseButton::Left;
    event.down = down;
    // A held button keeps its window, as a grab on a real display does.
    static SurfaceId grabbed = 0;
    event.surface = down || !grabbed ? SurfaceAt(x, y) : grabbed;
    grabbed = down ? event.surface : 0;
    Queue(std::move(event));
}

} // namespace

const DisplayBackend& HeadlessBackend()
{
    return kHeadlessBackend;
}

namespace headless {

void Use(int screenWidth, int screenHeight)
{
    State().screenWidth = screenWidth;
    State().screenHeight = screenHeight;
    SelectDisplayBackend(kHeadlessBackend);
}

void MoveMouse(int x, int y)
{
    BackendEvent event;
    event.kind = BackendEventKind::MouseMotion;
    event.x = x;
    event.y = y;
    event.surface = SurfaceAt(x, y);
    Queue(std::move(event));
}

void PressMouse(int x, int y, bool right)
{
    QueueButton(x, y, right, true);
}

void ReleaseMouse(int x, int y, bool right)
{
    QueueButton(x, y, right, false);
}

void Click(int x, int y, bool right)
{
    PressMouse(x, y, right);
    ReleaseMouse(x, y, right);
}

void Drag(int fromX, int fromY, int toX, int toY)
{
    PressMouse(fromX, fromY);
    MoveMouse((fromX + toX) / 2, (fromY + toY) / 2);
    MoveMouse(toX, toY);
    ReleaseMouse(toX, toY);
}

void PressKey(unsigned virtualKey, bool alt)
{
    for (bool down : {true, false}) {
        BackendEvent event;
        event.kind = BackendEventKind::Key;
        event.virtualKey = virtualKey;
        event.alt = alt;
        event.down = down;
        Queue(std::move(event));
    }
}

bool DropFiles(HWND topLevel, const std::vector<std::string>& files)
{
    const HeadlessSurface* surface = IsLiveWindow(topLevel) ? Find(topLevel->surface) : nullptr;
    if (!surface || !surface->acceptsDrops)
        return false;
    BackendEvent event;
    event.kind = BackendEventKind::Drop;
    event.surface = topLevel ? topLevel->surface : 0;
    event.files = files;
    Queue(std::move(event));
    return true;
}

void RequestClose(HWND topLevel)
{
    BackendEvent event;
    event.kind = BackendEventKind::CloseRequest;
    event.surface = topLevel ? topLevel->surface : 0;
    Queue(std::move(event));
}

Picture Shown(HWND topLevel)
{
    if (!IsLiveWindow(topLevel))
        return {};
    HeadlessSurface* surface = Find(topLevel->surface);
    if (!surface || surface->shown.empty())
        return {};
    return Picture {surface->width, surface->height, surface->shown};
}

bool IsShown(HWND topLevel)
{
    return IsLiveWindow(topLevel) && topLevel->visible && Find(topLevel->surface);
}

bool ShownAt(HWND topLevel, int& x, int& y)
{
    return IsLiveWindow(topLevel) && Position(topLevel->surface, x, y);
}

bool IsTopmost(HWND topLevel)
{
    if (!IsLiveWindow(topLevel))
        return false;
    HeadlessSurface* surface = Find(topLevel->surface);
    return surface && surface->topmost;
}

void OnPresent(std::function<void(HWND, const Picture&)> observer)
{
    State().observer = std::move(observer);
}

RECT MenuItemOnScreen(HMENU menu, int position, int x, int y)
{
    const HMENU__* object = LookUpMenu(menu);
    if (!object || position < 0 || static_cast<std::size_t>(position) >= object->items.size())
        return {};
    const RECT box = LayOutMenu(*object).items[std::size_t(position)];
    return RECT {x + box.left, y + box.top, x + box.right, y + box.bottom};
}

POINT SubmenuOrigin(HMENU menu, int position, int x, int y)
{
    const HMENU__* object = LookUpMenu(menu);
    if (!object || position < 0 || static_cast<std::size_t>(position) >= object->items.size())
        return {};
    const MenuLayout layout = LayOutMenu(*object);
    const HMENU__* submenu = LookUpMenu(object->items[std::size_t(position)].submenu);
    const MenuLayout inner = submenu ? LayOutMenu(*submenu) : MenuLayout {};
    return PlaceSubmenu(RECT {x, y, x + layout.width, y + layout.height}, layout.items[std::size_t(position)],
                        inner.width, inner.height);
}

bool WritePng(const Picture& picture, const std::string& path)
{
    const std::vector<std::uint8_t> bytes = EncodePng(picture.pixels.data(), picture.width, picture.height);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file.flush());
}

} // namespace headless
} // namespace platform
