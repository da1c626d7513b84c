// Update regions, paint cycles, device contexts and window borders.
#include <algorithm>
#include <map>

#include "platform/api/win_api.h"
#include "platform/linux/window/window_objects.h"

namespace platform {
namespace {

// Owns each open DC under its own address. A handle is valid exactly as long as its entry is here.
std::map<HDC, std::unique_ptr<HDC__>>& OpenDCs()
{
    static std::map<HDC, std::unique_ptr<HDC__>> dcs;
    return dcs;
}

// Boxes that do not meet give an empty box, not an inverted one: 0..10 and 20..30 give left 20 and
// right 10, and right is then raised to 20.
RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

// The bounding box of both, so it also covers what lies between them.
RECT Union(const RECT& a, const RECT& b)
{
    return RECT {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom)};
}

RECT WholeClient(HWND window)
{
    RECT client {};
    GetClientRect(window, &client);
    return client;
}

// The window's outer box in its top-level frame.
RECT OuterBoxInFrame(HWND window)
{
    const RECT client = ClientBoxInFrame(window);
    const int border = (window->style & WS_BORDER) ? 1 : 0;
    return RECT {client.left - border, client.top - border, client.right + border, client.bottom + border};
}

HDC Keep(std::unique_ptr<HDC__> dc)
{
    // The address is read first, because the move leaves dc empty.
    HDC handle = dc.get();
    OpenDCs()[handle] = std::move(dc);
    return handle;
}

void Forget(HDC dc)
{
    OpenDCs().erase(dc);
}

} // namespace

// Builds a DC that draws straight into the top-level window's frame. The origin and the clip are
// in frame coordinates. The DC holds a bare pointer to the frame's pixels, so it must not outlive
// that buffer.
std::unique_ptr<HDC__> MakeClientDC(HWND window)
{
    HWND top = TopLevelOf(window);
    auto dc = std::make_unique<HDC__>();
    dc->window = window;
    dc->pen = GetStockObject(BLACK_PEN);
    dc->brush = GetStockObject(WHITE_BRUSH);
    dc->font = GetStockObject(SYSTEM_FONT);
    const RECT box = ClientBoxInFrame(window);
    dc->originX = box.left;
    dc->originY = box.top;
    RECT clip = box;
    // A child shows only where every ancestor's client area does, so the clip shrinks at each step
    // up to the first window that is not a child.
    for (HWND w = window; w->child; w = w->parent)
        clip = Intersect(clip, ClientBoxInFrame(w->parent));
    const LONG frameWidth = top->rect.right - top->rect.left;
    const LONG frameHeight = top->rect.bottom - top->rect.top;
    clip = Intersect(clip, RECT {0, 0, frameWidth, frameHeight});
    PixelTarget& target = dc->target;
    target.pixels = top->frame.data();
    target.width = frameWidth;
    target.height = frameHeight;
    target.clipLeft = clip.left;
    target.clipTop = clip.top;
    target.clipRight = clip.right;
    target.clipBottom = clip.bottom;
    // Visible children are cut out with their borders, so the parent does not draw over them. The
    // list has a fixed size; children beyond kMaxExcluded are not cut out.
    if (window->style & WS_CLIPCHILDREN) {
        for (HWND child : window->children) {
            if (!child->visible || target.excludedCount == PixelTarget::kMaxExcluded)
                continue;
            const RECT r = OuterBoxInFrame(child);
            target.excluded[target.excludedCount++] = PixelBox {r.left, r.top, r.right, r.bottom};
        }
    }
    return dc;
}

// The border lies one pixel outside the client box, where a client DC cannot reach, so this sets
// up its own target on the frame.
void DrawNonClient(HWND window)
{
    if (!(window->style & WS_BORDER))
        return;
    HWND top = TopLevelOf(window);
    const RECT r = OuterBoxInFrame(window);
    PixelTarget target;
    target.pixels = top->frame.data();
    target.width = top->rect.right - top->rect.left;
    target.height = top->rect.bottom - top->rect.top;
    RECT clip {0, 0, target.width, target.height};
    if (window->child)
        clip = Intersect(clip, ClientBoxInFrame(window->parent));
    target.clipLeft = clip.left;
    target.clipTop = clip.top;
    target.clipRight = clip.right;
    target.clipBottom = clip.bottom;
    const std::uint32_t black = FramePixel(RGB(0, 0, 0));
    for (LONG x = r.left; x < r.right; ++x) {
        target.Plot(x, r.top, black);
        target.Plot(x, r.bottom - 1, black);
    }
    for (LONG y = r.top; y < r.bottom; ++y) {
        target.Plot(r.left, y, black);
        target.Plot(r.right - 1, y, black);
    }
}

} // namespace platform

// Only records the damage; painting comes later. Areas add up to one bounding box: 0,0,10,10 and
// then 50,50,60,60 leave 0,0,60,60. A request to erase stays until BeginPaint, even if later calls
// do not ask for it.
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase)
{
    if (!platform::IsLiveWindow(hWnd))
        return FALSE;
    const RECT area = lpRect ? *lpRect : platform::WholeClient(hWnd);
    hWnd->update = hWnd->updatePending ? platform::Union(hWnd->update, area) : area;
    hWnd->updatePending = true;
    hWnd->erasePending = hWnd->erasePending || bErase;
    return TRUE;
}

HDC BeginPaint(HWND hWnd, PAINTSTRUCT* lpPaint)
{
    if (!platform::IsLiveWindow(hWnd) || !lpPaint)
        return nullptr;
    platform::DrawNonClient(hWnd);
    auto dc = platform::MakeClientDC(hWnd);
    // With nothing pending the update box is empty, and so is the clip below: the paint cycle runs
    // but draws nothing in the client area.
    const RECT update = platform::Intersect(hWnd->updatePending ? hWnd->update : RECT {}, platform::WholeClient(hWnd));
    // Painting reaches only the part that needed it, as on Windows.
    platform::PixelTarget& target = dc->target;
    target.clipLeft = std::max<int>(target.clipLeft, dc->originX + update.left);
    target.clipTop = std::max<int>(target.clipTop, dc->originY + update.top);
    // Right never falls below left. With a clip of 100..200, an origin of 100 and an update of
    // 20..50, the clip becomes 120..150.
    target.clipRight = std::max(target.clipLeft, std::min<int>(target.clipRight, dc->originX + update.right));
    target.clipBottom = std::max(target.clipTop, std::min<int>(target.clipBottom, dc->originY + update.bottom));
    const bool erase = hWnd->erasePending;
    // Cleared before any message goes out, so an InvalidateRect made while erasing or painting
    // stays pending for the next cycle.
    hWnd->updatePending = false;
    hWnd->erasePending = false;
    // The DC must be in the table before WM_ERASEBKGND is sent, since LookUpDC finds handles only
    // there.
    HDC handle = platform::Keep(std::move(dc));
    *lpPaint = PAINTSTRUCT {};
    lpPaint->hdc = handle;
    lpPaint->rcPaint = update;
    lpPaint->fErase = TRUE;
    if (erase)
        lpPaint->fErase = SendMessage(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(handle), 0) ? FALSE : TRUE;
    return handle;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint)
{
    if (!lpPaint)
        return FALSE;
    // Freed before the window is checked, so the DC does not stay behind when the window was
    // destroyed during its own painting.
    platform::Forget(lpPaint->hdc);
    if (!platform::IsLiveWindow(hWnd))
        return FALSE;
    platform::PresentFrame(platform::TopLevelOf(hWnd));
    return TRUE;
}

// Paints at once instead of waiting for the message loop, the parent before its children. A window
// with nothing pending is skipped, but its children are still visited.
BOOL UpdateWindow(HWND hWnd)
{
    if (!platform::IsLiveWindow(hWnd))
        return FALSE;
    if (hWnd->updatePending && hWnd->visible)
        SendMessage(hWnd, WM_PAINT, 0, 0);
    // Works on a copy, because a child's paint handler may create or destroy windows and change
    // the list.
    for (HWND child : std::vector<HWND>(hWnd->children))
        UpdateWindow(child);
    return TRUE;
}

// The clip is the whole visible client area, not just the update region. The DC stays in the table
// until ReleaseDC.
HDC GetDC(HWND hWnd)
{
    if (!platform::IsLiveWindow(hWnd))
        return nullptr;
    return platform::Keep(platform::MakeClientDC(hWnd));
}

int ReleaseDC(HWND hWnd, HDC hDC)
{
    if (!platform::OpenDCs().count(hDC))
        return 0;
    platform::Forget(hDC);
    // What was drawn outside a paint cycle shows at once.
    if (platform::IsLiveWindow(hWnd))
        platform::PresentFrame(platform::TopLevelOf(hWnd));
    return 1;
}

namespace platform {

// Compares the handle with the table's keys and does not read through it, so a stale or made-up
// handle gives null.
HDC__* LookUpDC(HDC dc)
{
    auto found = OpenDCs().find(dc);
    return found == OpenDCs().end() ? nullptr : found->second.get();
}

} // namespace platform
