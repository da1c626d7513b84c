/*
 * Measures a pop-up menu, finds its place on the screen and paints it pixel by pixel. LayOutMenu
 * gives each item a box in frame pixels, and DrawMenu lays the menu out again on each call and
 * paints every item into the box with the same index. Measuring, drawing and key lookup all read
 * labels through ParseLabel, so they agree on which characters are shown. The placing functions
 * convert frame sizes with ToScreen before comparing them with the screen's size.
 */
#include "platform/linux/window/menu_layout.h"

#include <algorithm>

#include "platform/api/win_api.h"
#include "platform/linux/window/screen_scale.h"

namespace platform {
namespace {

constexpr std::uint32_t kFace = 0xC0C0C0;
constexpr std::uint32_t kShadow = 0x808080;
constexpr std::uint32_t kHighlightEdge = 0xFFFFFF;
constexpr std::uint32_t kDark = 0x000000;
constexpr std::uint32_t kSelection = 0x000080;
constexpr std::uint32_t kSelectedText = 0xFFFFFF;
constexpr int kTextTop = 2;

// A tick of seven by seven pixels, as Windows 9x draws a check mark.
constexpr const char* kCheckMark[7] = {
    "......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#....",
};

// Used for measuring and for drawing alike, so the width reserved is that of the font drawn. The
// result can be null, which both callers check.
const FontFace* LabelFont(const MenuItem& item)
{
    return StockFontFace((item.flags & MF_DEFAULT) ? StockFontKind::MenuDefault : StockFontKind::AnsiVariable);
}

// Draws relative to the context's origin. Right and bottom bounds are exclusive, so an empty range
// paints nothing.
struct Painter {
    PixelTarget& target;
    int originX;
    int originY;

    void Plot(int x, int y, std::uint32_t color) { target.Plot(originX + x, originY + y, color); }
    void Fill(int left, int top, int right, int bottom, std::uint32_t color)
    {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                Plot(x, y, color);
    }
    void Row(int left, int right, int y, std::uint32_t color) { Fill(left, y, right, y + 1, color); }
    void Column(int x, int top, int bottom, std::uint32_t color) { Fill(x, top, x + 1, bottom, color); }
};

// Two nested one-pixel frames. The light lines stop a pixel short, so the dark ones own the top
// right and bottom left corners: at width 100 the top line covers x 0 to 98, and x 99 is dark.
void DrawEdge(Painter& paint, int width, int height)
{
    paint.Row(0, width - 1, 0, kFace);
    paint.Column(0, 0, height - 1, kFace);
    paint.Row(0, width, height - 1, kDark);
    paint.Column(width - 1, 0, height, kDark);
    paint.Row(1, width - 2, 1, kHighlightEdge);
    paint.Column(1, 1, height - 2, kHighlightEdge);
    paint.Row(1, width - 1, height - 2, kShadow);
    paint.Column(width - 2, 1, height - 1, kShadow);
}

void DrawLabel(Painter& paint, const FontFace& font, const MenuLabel& label, int x, int y, std::uint32_t color)
{
    font.Draw(paint.target, paint.originX + x, paint.originY + y, label.shown, color);
    if (label.underlined < 0)
        return;
    // The text before the underlined character gives the line's start: for "E&xit" it begins after
    // the width of "E". The line is a pixel narrower than its character, but at least one pixel
    // wide.
    const int from = x + font.TextWidth(std::string_view(label.shown).substr(0, std::size_t(label.underlined)));
    const int width = font.TextWidth(std::string_view(label.shown).substr(std::size_t(label.underlined), 1));
    paint.Row(from, from + std::max(width - 1, 1), y + font.Metrics().ascent + 1, color);
}

void DrawItem(Painter& paint, const MenuItem& item, const RECT& box, bool selected)
{
    if (item.flags & MF_SEPARATOR) {
        // With a height of 8 the two lines fall on rows 3 and 4 of the box, leaving three rows
        // free on either side.
        const int middle = box.top + kMenuSeparatorHeight / 2 - 1;
        paint.Row(box.left + 1, box.right - 1, middle, kShadow);
        paint.Row(box.left + 1, box.right - 1, middle + 1, kHighlightEdge);
        return;
    }
    const bool grey = (item.flags & (MF_GRAYED | MF_DISABLED)) != 0;
    if (selected)
        paint.Fill(box.left, box.top, box.right, box.bottom, kSelection);
    std::uint32_t ink = selected ? kSelectedText : kDark;
    // Comes after the selection's choice and overrides it, so a greyed item keeps grey text on the
    // selection bar.
    if (grey)
        ink = kShadow;
    const FontFace* font = LabelFont(item);
    const MenuLabel label = ParseLabel(item.text);
    const int textX = box.left + kMenuCheckColumn;
    const int textY = box.top + kTextTop;
    if (font) {
        // Greyed text stands engraved in the face, unless selected.
        if (grey && !selected)
            DrawLabel(paint, *font, label, textX + 1, textY + 1, kHighlightEdge);
        DrawLabel(paint, *font, label, textX, textY, ink);
    }
    if (item.flags & MF_CHECKED) {
        // Centred in its column and in the item: (17 - 7) / 2 puts the tick 5 pixels in from the
        // left and from the top.
        const int left = box.left + (kMenuCheckColumn - 7) / 2;
        const int top = box.top + (kMenuItemHeight - 7) / 2;
        for (int row = 0; row < 7; ++row)
            for (int column = 0; column < 7; ++column)
                if (kCheckMark[row][column] == '#')
                    paint.Plot(left + column, top + row, ink);
    }
    if (item.flags & MF_POPUP) {
        // A black triangle pointing right: columns of 7, 5, 3 and 1 pixels.
        const int left = box.right - 12;
        // Middle is row 8 of the 17, so the first column covers rows 5 to 11 and the last just row
        // 8.
        const int middle = box.top + kMenuItemHeight / 2;
        for (int column = 0; column < 4; ++column)
            paint.Column(left + column, middle - 3 + column, middle + 4 - column, ink);
    }
}

} // namespace

MenuLabel ParseLabel(const std::string& text)
{
    MenuLabel label;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An ampersand that ends the text has nothing to mark and is shown as it is. Only the
        // first single one sets the underline; later ones are dropped. "Save && E&xit" becomes
        // "Save & Exit" with index 8.
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&' && label.underlined < 0)
                label.underlined = static_cast<int>(label.shown.size());
        }
        label.shown += text[i];
    }
    return label;
}

char ItemKey(const MenuItem& item)
{
    const MenuLabel label = ParseLabel(item.text);
    if (label.shown.empty())
        return 0;
    // The first character stands in only when nothing is underlined. An underlined character that
    // is no ASCII letter or digit gives 0: "Zoom &+" has no key, not 'Z'.
    char key = label.shown[std::size_t(std::max(label.underlined, 0))];
    if (key >= 'a' && key <= 'z')
        key = static_cast<char>(key - 'a' + 'A');
    return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') ? key : 0;
}

bool IsChoosable(const MenuItem& item)
{
    return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED));
}

// Separators get a box too, which keeps the boxes' indices equal to the items'. With a widest
// label of 60, each box is 17 + 60 + 19 = 96 wide and the menu 102. An item, a separator and an
// item span y 3 to 20, 20 to 28 and 28 to 45, for a height of 48.
MenuLayout LayOutMenu(const HMENU__& menu)
{
    MenuLayout layout;
    int widest = 0;
    for (const MenuItem& item : menu.items)
        if (const FontFace* font = LabelFont(item); font && !(item.flags & MF_SEPARATOR))
            widest = std::max(widest, font->TextWidth(ParseLabel(item.text).shown));
    const int itemWidth = kMenuCheckColumn + widest + kMenuArrowColumn;
    int y = kMenuEdge;
    for (const MenuItem& item : menu.items) {
        const int height = (item.flags & MF_SEPARATOR) ? kMenuSeparatorHeight : kMenuItemHeight;
        layout.items.push_back(RECT {kMenuEdge, y, kMenuEdge + itemWidth, y + height});
        y += height;
    }
    layout.width = itemWidth + 2 * kMenuEdge;
    layout.height = y + kMenuEdge;
    return layout;
}

POINT PlaceMenu(int x, int y, int frameWidth, int frameHeight)
{
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const int width = ToScreen(frameWidth);
    const int height = ToScreen(frameHeight);
    // An exact fit does not turn the menu. On a screen 800 wide, a menu 102 wide opened at 750
    // would end at 852, so it moves to 648.
    if (x + width > screenWidth)
        x -= width;
    if (y + height > screenHeight)
        y -= height;
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow; a
    // menu larger than the screen starts at 0.
    x = std::clamp(x, 0, std::max(0, screenWidth - width));
    y = std::clamp(y, 0, std::max(0, screenHeight - height));
    return POINT {x, y};
}

POINT PlaceSubmenu(const RECT& parentWindow, const RECT& itemBox, int frameWidth, int frameHeight)
{
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const int width = ToScreen(frameWidth);
    const int height = ToScreen(frameHeight);
    const int edge = ToScreen(kMenuEdge);
    // The submenu's first item level with the item that opens it, its edge
    // over the parent's.
    int x = parentWindow.right - edge;
    // Taking the edge off makes up for the submenu's own edge above its first item. For the
    // parent's first item, whose box starts at kMenuEdge, the two windows' tops are level.
    int y = parentWindow.top + ToScreen(itemBox.top) - edge;
    if (x + width > screenWidth)
        x = parentWindow.left - width + edge;
    x = std::clamp(x, 0, std::max(0, screenWidth - width));
    y = std::clamp(y, 0, std::max(0, screenHeight - height));
    return POINT {x, y};
}

void DrawMenu(HDC dc, const HMENU__& menu, int selected)
{
    HDC__* context = LookUpDC(dc);
    if (!context)
        return;
    const MenuLayout layout = LayOutMenu(menu);
    Painter paint {context->target, context->originX, context->originY};
    // The face goes first, as the edge and items are painted over it. The boxes start kMenuEdge
    // in, so a selection bar leaves the edge intact.
    paint.Fill(0, 0, layout.width, layout.height, kFace);
    DrawEdge(paint, layout.width, layout.height);
    for (std::size_t i = 0; i < menu.items.size(); ++i)
        DrawItem(paint, menu.items[i], layout.items[i], static_cast<int>(i) == selected);
}

} // namespace platform
