// The display without a screen: surfaces are frames in memory and events
// come from the test.
#include "platform/linux/headless/headless_backend.h"

#include <poll.h>

#include <algorithm>
#include <deque>
#include <map>

#include "platform/linux/window/window_objects.h"

namespace platform::headless {
namespace {

// Keeps a whole display in memory: one shared state holds the screen's measures, the surfaces by
// id, the queued events, the pointer and the window manager's drag. Use sets the screen and
// selects the backend table, through which the window system reaches the functions here. Frames go
// in through Present, which enlarges them, stores them with their surface and hands a copy to the
// observer. Input goes in through Queue and comes out through NextEvent, in order, except for
// pointer events that a running drag takes for itself.
struct HeadlessState {
    int screenWidth = 1024;
    int screenHeight = 768;
    int screenScale = 1;
    // Empty: the whole screen is one monitor, all of it work area.
    std::vector<MonitorArea> monitors;
    std::map<SurfaceId, HeadlessSurface> surfaces;
    // Starts at 1 because 0 stands for no surface, in `dragged` and in what SurfaceAt returns.
    SurfaceId nextId = 1;
    std::deque<BackendEvent> events;
    PointerState pointer;
    headless::PresentObserver observer;
    WindowManager windowManager;
    // The drag the window manager carries out: its surface, and where the
    // window and the pointer were when it began.
    SurfaceId dragged = 0;
    int dragFromX = 0;
    int dragFromY = 0;
    int grabX = 0;
    int grabY = 0;
};

// Built on first use and kept until the program ends, so settings made before Open are still there
// when the display is opened.
HeadlessState& State()
{
    static HeadlessState state;
    return state;
}

// The pointer stays good while other surfaces come and go, as a std::map doesn't move its entries;
// it ends with its own surface.
HeadlessSurface* Find(SurfaceId id)
{
    auto found = State().surfaces.find(id);
    return found == State().surfaces.end() ? nullptr : &found->second;
}

bool Open(std::string&)
{
    return true;
}

// The screen's measures, the monitors, the observer and the window manager outlast a close. The id
// counter runs on too, so an old id never names a later surface.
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

int ScreenScale()
{
    return State().screenScale;
}

std::vector<MonitorArea> Monitors()
{
    const HeadlessState& state = State();
    if (!state.monitors.empty())
        return state.monitors;
    const ScreenRect screen {0, 0, state.screenWidth, state.screenHeight};
    return {MonitorArea {screen, screen}};
}

// The shape's size is in frame pixels and the surface's in screen pixels: 200 by 100 at scale 2
// takes up 400 by 200. The place is taken over unscaled. `shown` stays empty until the first
// Present.
SurfaceId CreateSurface(const SurfaceShape& shape)
{
    HeadlessState& state = State();
    const SurfaceId id = state.nextId++;
    HeadlessSurface surface;
    // At least 1, since Present divides by it.
    surface.scale = std::max(shape.scale, 1);
    surface.x = shape.x;
    surface.y = shape.y;
    surface.width = shape.width * surface.scale;
    surface.height = shape.height * surface.scale;
    surface.topmost = shape.topmost;
    state.surfaces[id] = std::move(surface);
    return id;
}

void DestroySurface(SurfaceId id)
{
    State().surfaces.erase(id);
}

void SetTitle(SurfaceId, const std::string&)
{
}

void Move(SurfaceId id, int x, int y)
{
    if (State().windowManager.refusesMoves)
        return;
    if (HeadlessSurface* surface = Find(id)) {
        surface->x = x;
        surface->y = y;
    }
}

// For an unknown id, x and y are left as they were.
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

void SetIcon(SurfaceId id, const std::vector<IconPicture>& pictures)
{
    if (HeadlessSurface* surface = Find(id))
        surface->icon = pictures;
}

void Raise(SurfaceId)
{
}

void Present(SurfaceId id, const std::uint32_t* pixels, int width, int height)
{
    // A frame for an unknown surface is dropped, and the observer doesn't hear of it.
    HeadlessSurface* surface = Find(id);
    if (!surface)
        return;
    const int scale = surface->scale;
    // The surface takes its size from each frame, so a window that grows or shrinks needs no
    // separate call.
    surface->width = width * scale;
    surface->height = height * scale;
    // Each frame pixel a block of the screen's.
    surface->shown.resize(std::size_t(surface->width) * std::size_t(surface->height));
    for (int y = 0; y < surface->height; ++y) {
        // At scale 2, screen rows 4 and 5 both read frame row 2, and in the loop below columns 4
        // and 5 both read frame column 2.
        const std::uint32_t* row = pixels + std::size_t(y / scale) * std::size_t(width);
        std::uint32_t* out = surface->shown.data() + std::size_t(y) * std::size_t(surface->width);
        for (int x = 0; x < surface->width; ++x)
            out[x] = row[x / scale];
    }
    if (State().observer) {
        // The picture has its own copy of the pixels, so an observer may keep it after later
        // frames.
        Picture picture {surface->width, surface->height, surface->shown};
        State().observer(WindowOfSurface(id), picture);
    }
}

// While the window manager drags a window, the pointer is its: the window
// follows it, and the release ends the drag with the window's new place.
bool TakenByDrag(const BackendEvent& event)
{
    HeadlessState& state = State();
    // Other kinds of event pass through to the program even during a drag.
    if (!state.dragged || (event.kind != BackendEventKind::MouseButton && event.kind != BackendEventKind::MouseMotion))
        return false;
    // Null when the surface was destroyed during the drag; pointer events are still taken until
    // the left button is let go, but no Moved event follows.
    HeadlessSurface* surface = Find(state.dragged);
    if (surface) {
        // Keeps the grabbed point under the pointer: a window at 100, grabbed at 130, stands at
        // 120 once the pointer is at 150.
        surface->x = state.dragFromX + event.x - state.grabX;
        surface->y = state.dragFromY + event.y - state.grabY;
    }
    if (event.kind == BackendEventKind::MouseButton && event.button == MouseButton::Left && !event.down) {
        if (surface) {
            BackendEvent moved;
            moved.kind = BackendEventKind::Moved;
            moved.surface = state.dragged;
            moved.x = surface->x;
            moved.y = surface->y;
            // At the front, so that NextEvent, which drops the release and loops, gives out the
            // new place before anything queued later.
            state.events.push_front(std::move(moved));
        }
        state.dragged = 0;
    }
    return true;
}

// False once the queue is empty, also when the drag took the last events; `event` may then hold
// one of those, so only the result counts.
bool NextEvent(BackendEvent& event)
{
    HeadlessState& state = State();
    do {
        if (state.events.empty())
            return false;
        event = std::move(state.events.front());
        state.events.pop_front();
    } while (TakenByDrag(event));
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

// The test gives the events between the program's calls: only the
// descriptors are waited for.
void WaitEvent(int milliseconds, std::span<const int> wakeDescriptors)
{
    if (wakeDescriptors.empty())
        return;
    std::vector<pollfd> waiting;
    for (const int descriptor : wakeDescriptors)
        waiting.push_back(pollfd {descriptor, POLLIN, 0});
    // A negative time waits until a descriptor is ready or a signal comes; 0 only looks.
    poll(waiting.data(), waiting.size(), milliseconds);
}

PointerState Pointer()
{
    return State().pointer;
}

// The point must be in the same coordinates as the queued pointer events, since TakenByDrag
// subtracts one from the other. False means that no drag began.
bool BeginSystemMove(SurfaceId id, int x, int y)
{
    HeadlessState& state = State();
    HeadlessSurface* surface = Find(id);
    if (!state.windowManager.takesDrags || !surface)
        return false;
    state.dragged = id;
    state.dragFromX = surface->x;
    state.dragFromY = surface->y;
    state.grabX = x;
    state.grabY = y;
    return true;
}

// Headless input already reaches the program wherever it happens.
void CaptureOutside(SurfaceId)
{
}

void SetDropTarget(SurfaceId id, bool accepts)
{
    if (HeadlessSurface* surface = Find(id))
        surface->acceptsDrops = accepts;
}

const DisplayBackend kHeadlessBackend {
    .name = "headless",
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

// The surface under a screen point, the topmost ones first, then the
// newest.
SurfaceId SurfaceAt(int x, int y)
{
    SurfaceId best = 0;
    bool bestTopmost = false;
    // Ids only grow and the map goes through them in rising order, so a later match is a newer
    // surface.
    for (const auto& [id, surface] : State().surfaces) {
        HWND window = WindowOfSurface(id);
        if (!window || !window->visible)
            continue;
        if (x < surface.x || y < surface.y || x >= surface.x + surface.width || y >= surface.y + surface.height)
            continue;
        // A topmost surface replaces any earlier match, a plain one only another plain one. With 1
        // topmost, 2 plain and 3 topmost under the point, 1 is taken, 2 passed over and 3 wins.
        if (!best || surface.topmost || !bestTopmost) {
            best = id;
            bestTopmost = surface.topmost;
        }
    }
    return best;
}

// Pointer doesn't tell of a queued event until NextEvent has taken it.
void Queue(BackendEvent event)
{
    State().events.push_back(std::move(event));
}

void Use(int screenWidth, int screenHeight, int screenScale)
{
    State().screenWidth = screenWidth;
    State().screenHeight = screenHeight;
    State().screenScale = screenScale;
    // Hence UseMonitors has to come after Use.
    State().monitors.clear();
    SelectDisplayBackend(kHeadlessBackend);
}

void UseMonitors(std::vector<MonitorArea> monitors)
{
    State().monitors = std::move(monitors);
}

const HeadlessSurface* FindSurface(SurfaceId id)
{
    return Find(id);
}

// Replaces the observer before it; an empty function ends the reports.
void OnPresent(PresentObserver observer)
{
    State().observer = std::move(observer);
}

void UseWindowManager(WindowManager manager)
{
    State().windowManager = manager;
    // A drag under way ends here without a Moved event, and the window stays where the drag had
    // brought it.
    State().dragged = 0;
}

} // namespace platform::headless
