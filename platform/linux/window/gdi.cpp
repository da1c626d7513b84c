// GDI objects and drawing into a window's frame.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string_view>

#include "platform/api/win_api.h"
#include "platform/linux/window/window_objects.h"

namespace platform {
namespace {

// Keeps the brushes, pens and fonts, and draws with them into the pixels behind a device context.
// A handle is the object's address: stock objects live in one static struct, created ones in a map
// that owns them, and IsObject looks in both before a handle is used. SelectObject stores a handle
// in the DC's slot for its kind, and the drawing calls take their colours and font from there, add
// the DC's origin and write to its target. The DC owns nothing, so an object has to be selected
// out before it is deleted.
struct StockObjects {
    HGDIOBJ__ whiteBrush {GdiObjectKind::Brush, true, false, RGB(255, 255, 255), {}};
    HGDIOBJ__ lightGrayBrush {GdiObjectKind::Brush, true, false, RGB(192, 192, 192), {}};
    HGDIOBJ__ nullBrush {GdiObjectKind::Brush, true, true, 0, {}};
    HGDIOBJ__ whitePen {GdiObjectKind::Pen, true, false, RGB(255, 255, 255), {}};
    HGDIOBJ__ blackPen {GdiObjectKind::Pen, true, false, RGB(0, 0, 0), {}};
    HGDIOBJ__ nullPen {GdiObjectKind::Pen, true, true, 0, {}};
    HGDIOBJ__ systemFont {GdiObjectKind::Font, true, false, 0, StockFontKind::System};
    HGDIOBJ__ ansiVarFont {GdiObjectKind::Font, true, false, 0, StockFontKind::AnsiVariable};
};

StockObjects& Stock()
{
    static StockObjects objects;
    return objects;
}

std::map<HGDIOBJ, std::unique_ptr<HGDIOBJ__>>& Created()
{
    static std::map<HGDIOBJ, std::unique_ptr<HGDIOBJ__>> objects;
    return objects;
}

// Compares addresses only and never reads through the handle, so one that was already deleted can
// be turned down without touching freed memory.
bool IsObject(HGDIOBJ object)
{
    if (!object)
        return false;
    StockObjects& s = Stock();
    for (HGDIOBJ stock : {&s.whiteBrush, &s.lightGrayBrush, &s.nullBrush, &s.whitePen, &s.blackPen, &s.nullPen,
                          &s.systemFont, &s.ansiVarFont})
        if (object == stock)
            return true;
    return Created().count(object) != 0;
}

HGDIOBJ Make(GdiObjectKind kind, COLORREF color)
{
    auto object = std::make_unique<HGDIOBJ__>();
    object->kind = kind;
    object->color = color;
    // Taken before the move below, which leaves object null.
    HGDIOBJ handle = object.get();
    Created()[handle] = std::move(object);
    return handle;
}

// Left and top are inside the box, right and bottom outside, so an empty or reversed box paints
// nothing. The color is a frame pixel, not a COLORREF.
void FillBox(HDC__& dc, int left, int top, int right, int bottom, std::uint32_t color)
{
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            dc.target.Plot(dc.originX + x, dc.originY + y, color);
}

bool Draws(HGDIOBJ object)
{
    return object && !object->hollow;
}

} // namespace

// A COLORREF has red in its lowest byte, a frame pixel has blue there: RGB(255, 128, 0) is
// 0x000080FF and becomes 0x00FF8000.
std::uint32_t FramePixel(COLORREF color)
{
    return (std::uint32_t(GetRValue(color)) << 16) | (std::uint32_t(GetGValue(color)) << 8) | GetBValue(color);
}

// A DC with no font selected gets the system font. The result can be null, which the text calls
// check for.
const FontFace* FontOf(const HDC__& dc)
{
    return StockFontFace(dc.font ? dc.font->font : StockFontKind::System);
}

} // namespace platform

using platform::LookUpDC;

HGDIOBJ GetStockObject(int i)
{
    platform::StockObjects& s = platform::Stock();
    switch (i) {
    case WHITE_BRUSH:
        return &s.whiteBrush;
    case LTGRAY_BRUSH:
        return &s.lightGrayBrush;
    case NULL_BRUSH:
        return &s.nullBrush;
    case WHITE_PEN:
        return &s.whitePen;
    case BLACK_PEN:
        return &s.blackPen;
    case NULL_PEN:
        return &s.nullPen;
    case SYSTEM_FONT:
        return &s.systemFont;
    case ANSI_VAR_FONT:
        return &s.ansiVarFont;
    default:
        return nullptr;
    }
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    return platform::Make(GdiObjectKind::Brush, color);
}

// A width of 0 passes as well and gives the same one-pixel line, as the width is not stored.
HPEN CreatePen(int iStyle, int cWidth, COLORREF color)
{
    // Only solid pens one pixel wide are drawn.
    if (iStyle != PS_SOLID || cWidth > 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return platform::Make(GdiObjectKind::Pen, color);
}

// The object's kind picks the slot. The caller gets the handle that was there and should select it
// again before deleting its own object.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h)
{
    HDC__* dc = LookUpDC(hdc);
    if (!dc || !platform::IsObject(h))
        return nullptr;
    HGDIOBJ* slot = nullptr;
    switch (h->kind) {
    case GdiObjectKind::Brush:
        slot = &dc->brush;
        break;
    case GdiObjectKind::Pen:
        slot = &dc->pen;
        break;
    case GdiObjectKind::Font:
        slot = &dc->font;
        break;
    }
    HGDIOBJ previous = *slot;
    *slot = h;
    return previous;
}

// A stock object reports success but stays. A created one is freed at once, and a DC that still
// has it selected would be left with a dangling pointer.
BOOL DeleteObject(HGDIOBJ ho)
{
    if (!platform::IsObject(ho))
        return FALSE;
    if (ho->stock)
        return TRUE;
    platform::Created().erase(ho);
    return TRUE;
}

// The failure value cannot be mistaken for a colour made by RGB, whose top byte is 0.
COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    HDC__* dc = LookUpDC(hdc);
    if (!dc)
        return 0xFFFFFFFF;
    COLORREF previous = dc->textColor;
    dc->textColor = color;
    return previous;
}

COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    HDC__* dc = LookUpDC(hdc);
    if (!dc)
        return 0xFFFFFFFF;
    COLORREF previous = dc->backgroundColor;
    dc->backgroundColor = color;
    return previous;
}

int SetBkMode(HDC hdc, int mode)
{
    HDC__* dc = LookUpDC(hdc);
    if (!dc || (mode != OPAQUE && mode != TRANSPARENT))
        return 0;
    int previous = dc->backgroundMode;
    dc->backgroundMode = mode;
    return previous;
}

// Corners may come in either order. Rectangle(0, 0, 4, 3) fills x 1 to 2 at y 1 and outlines x 0
// to 3, y 0 to 2; with a null pen that border stays unpainted.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    HDC__* dc = LookUpDC(hdc);
    if (!dc)
        return FALSE;
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    // The outline lies inside the rectangle; right and bottom are outside.
    if (platform::Draws(dc->brush))
        platform::FillBox(*dc, left + 1, top + 1, right - 1, bottom - 1, platform::FramePixel(dc->brush->color));
    // Without the size test, a rectangle of no width would still get its one-pixel side columns.
    if (platform::Draws(dc->pen) && right > left && bottom > top) {
        const std::uint32_t color = platform::FramePixel(dc->pen->color);
        platform::FillBox(*dc, left, top, right, top + 1, color);
        platform::FillBox(*dc, left, bottom - 1, right, bottom, color);
        platform::FillBox(*dc, left, top, left + 1, bottom, color);
        platform::FillBox(*dc, right - 1, top, right, bottom, color);
    }
    return TRUE;
}

// Unlike Rectangle, the corners are not swapped: a reversed rectangle paints nothing yet returns
// 1, as a hollow brush does.
int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    HDC__* dc = LookUpDC(hDC);
    if (!dc || !lprc || !platform::IsObject(hbr) || hbr->kind != GdiObjectKind::Brush)
        return 0;
    if (!hbr->hollow)
        platform::FillBox(*dc, lprc->left, lprc->top, lprc->right, lprc->bottom, platform::FramePixel(hbr->color));
    return 1;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* lppt)
{
    HDC__* dc = LookUpDC(hdc);
    if (!dc)
        return FALSE;
    if (lppt)
        *lppt = dc->position;
    dc->position = POINT {x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    HDC__* dc = LookUpDC(hdc);
    if (!dc)
        return FALSE;
    // Bresenham's line from the current position, without its end point.
    int cx = dc->position.x;
    int cy = dc->position.y;
    const int dx = std::abs(x - cx);
    const int dy = -std::abs(y - cy);
    const int sx = cx < x ? 1 : -1;
    const int sy = cy < y ? 1 : -1;
    // The error weighs both axes, with dy kept negative. From (0, 0) to (4, 2), dx is 4, dy is -2
    // and error starts at 2; the loop plots (0, 0), (1, 1), (2, 1) and (3, 2), then stops on
    // reaching (4, 2).
    int error = dx + dy;
    const bool draws = platform::Draws(dc->pen);
    const std::uint32_t color = draws ? platform::FramePixel(dc->pen->color) : 0;
    while (cx != x || cy != y) {
        if (draws)
            dc->target.Plot(dc->originX + cx, dc->originY + cy, color);
        // Held in a variable so that both tests see the same error, though the first may change
        // it; when both pass, the step is diagonal.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            cx += sx;
        }
        if (twice <= dx) {
            error += dx;
            cy += sy;
        }
    }
    // The position moves even when the pen draws nothing, so that the next LineTo starts from
    // here.
    dc->position = POINT {x, y};
    return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    HDC__* dc = LookUpDC(hdc);
    if (!dc || !dc->target.Visible(dc->originX + x, dc->originY + y))
        return 0xFFFFFFFF;
    dc->target.Plot(dc->originX + x, dc->originY + y, platform::FramePixel(color));
    return color;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    HDC__* dc = LookUpDC(hdc);
    if (!dc || !dc->target.Visible(dc->originX + x, dc->originY + y))
        return 0xFFFFFFFF;
    // Pixels lie row by row. The index is unchecked here and relies on the Visible test above.
    const std::uint32_t pixel = dc->target.pixels[(dc->originY + y) * dc->target.width + dc->originX + x];
    return RGB(BYTE(pixel >> 16), BYTE(pixel >> 8), BYTE(pixel));
}

BOOL TextOut(HDC hdc, int x, int y, LPCSTR lpString, int c)
{
    HDC__* dc = LookUpDC(hdc);
    if (!dc || (!lpString && c > 0) || c < 0)
        return FALSE;
    const platform::FontFace* font = platform::FontOf(*dc);
    if (!font)
        return FALSE;
    const std::string_view text(lpString ? lpString : "", static_cast<std::size_t>(c));
    // The background has to go down first, or it would cover the letters.
    if (dc->backgroundMode == OPAQUE)
        platform::FillBox(*dc, x, y, x + font->TextWidth(text), y + font->Metrics().height,
                          platform::FramePixel(dc->backgroundColor));
    font->Draw(dc->target, dc->originX + x, dc->originY + y, text, platform::FramePixel(dc->textColor));
    return TRUE;
}

// Measures with the same font calls TextOut uses for its background box, so a caller can centre
// text by the result, as PaintButton does.
BOOL GetTextExtentPoint(HDC hdc, LPCSTR lpString, int c, SIZE* lpsz)
{
    HDC__* dc = LookUpDC(hdc);
    if (!dc || !lpsz || c < 0 || (!lpString && c > 0))
        return FALSE;
    const platform::FontFace* font = platform::FontOf(*dc);
    if (!font)
        return FALSE;
    lpsz->cx = font->TextWidth(std::string_view(lpString ? lpString : "", static_cast<std::size_t>(c)));
    lpsz->cy = font->Metrics().height;
    return TRUE;
}
