/*
 * Turns a test's mouse, key, drop and close requests into events on the backend's queue, and
 * answers what the display shows from the surfaces found there. Mouse events are bound to a
 * surface when they are queued, not when they are taken, so windows must already stand where the
 * test expects them. Menu positions are not read from a surface but computed afresh from the
 * menu's layout.
 */
#include "tests/support/headless_display.h"

#include <fstream>

#include "platform/common/png_file.h"
#include "platform/linux/window/menu_layout.h"
#include "platform/linux/window/screen_scale.h"
#include "platform/linux/window/window_objects.h"

namespace platform::headless {
namespace {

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
    // A press goes to the surface under the pointer, a release to the one pressed: pressed on
    // surface 3 and let go over surface 5, the release still goes to 3. With nothing grabbed, a
    // release goes by its position.
    event.surface = down || !grabbed ? SurfaceAt(x, y) : grabbed;
    // A release of either button ends the grab, so a second one goes by position again.
    grabbed = down ? event.surface : 0;
    Queue(std::move(event));
}

// Checks that the window is live before reading its surface; callers must expect null.
const HeadlessSurface* SurfaceOf(HWND topLevel)
{
    return IsLiveWindow(topLevel) ? FindSurface(topLevel->surface) : nullptr;
}

} // namespace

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
    // The stop halfway gives a motion before the final one; from 10 to 15 it lies at 12.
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
    const HeadlessSurface* surface = SurfaceOf(topLevel);
    if (!surface || !surface->acceptsDrops)
        return false;
    BackendEvent event;
    event.kind = BackendEventKind::Drop;
    event.surface = topLevel->surface;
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
    const HeadlessSurface* surface = SurfaceOf(topLevel);
    if (!surface || surface->shown.empty())
        return {};
    return Picture {surface->width, surface->height, surface->shown};
}

bool IsShown(HWND topLevel)
{
    return SurfaceOf(topLevel) && topLevel->visible;
}

bool ShownAt(HWND topLevel, int& x, int& y)
{
    const HeadlessSurface* surface = SurfaceOf(topLevel);
    if (!surface)
        return false;
    x = surface->x;
    y = surface->y;
    return true;
}

bool IsTopmost(HWND topLevel)
{
    const HeadlessSurface* surface = SurfaceOf(topLevel);
    return surface && surface->topmost;
}

RECT MenuItemOnScreen(HMENU menu, int position, int x, int y)
{
    const HMENU__* object = LookUpMenu(menu);
    // An unknown menu or a position outside 0 to size - 1 gives a rectangle of zeros.
    if (!object || position < 0 || static_cast<std::size_t>(position) >= object->items.size())
        return {};
    const RECT box = LayOutMenu(*object).items[std::size_t(position)];
    // Only the layout's box is scaled; x and y are already in screen units.
    return RECT {x + ToScreen(box.left), y + ToScreen(box.top), x + ToScreen(box.right), y + ToScreen(box.bottom)};
}

POINT SubmenuOrigin(HMENU menu, int position, int x, int y)
{
    const HMENU__* object = LookUpMenu(menu);
    if (!object || position < 0 || static_cast<std::size_t>(position) >= object->items.size())
        return {};
    const MenuLayout layout = LayOutMenu(*object);
    const HMENU__* submenu = LookUpMenu(object->items[std::size_t(position)].submenu);
    // An item without a submenu is placed as if it had one of zero size.
    const MenuLayout inner = submenu ? LayOutMenu(*submenu) : MenuLayout {};
    return PlaceSubmenu(RECT {x, y, x + ToScreen(layout.width), y + ToScreen(layout.height)},
                        layout.items[std::size_t(position)], inner.width, inner.height);
}

bool WritePng(const Picture& picture, const std::string& path)
{
    const std::vector<std::uint8_t> bytes = EncodePng(picture.pixels.data(), picture.width, picture.height);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings out write errors while they can still be reported; a failed open also ends
    // here as false.
    return static_cast<bool>(file.flush());
}

} // namespace platform::headless
