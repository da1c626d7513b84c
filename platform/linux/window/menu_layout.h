// Where a pop-up menu's items stand and how they look, in the Windows 9x
// style.  Internal to platform/.
#pragma once

#include <string>
#include <vector>

#include "platform/linux/window/window_objects.h"

namespace platform {

// The raised edge (two pixels) and a pixel of space around the items.
inline constexpr int kMenuEdge = 3;
inline constexpr int kMenuItemHeight = 17;
inline constexpr int kMenuSeparatorHeight = 8;
// Room for the check mark left of the labels, and for the submenu arrow
// right of them.
inline constexpr int kMenuCheckColumn = 17;
inline constexpr int kMenuArrowColumn = 19;

struct MenuLayout {
    int width = 0;
    int height = 0;
    // Each item's box in the menu window's coordinates.
    std::vector<RECT> items;
};

MenuLayout LayOutMenu(const HMENU__& menu);

// A label as shown: "&&" is one ampersand, a single "&" underlines the
// character after it.
struct MenuLabel {
    std::string shown;
    int underlined = -1; // index into shown; -1: none
};
MenuLabel ParseLabel(const std::string& text);

// The key (an upper-case letter or digit) that picks the item: its
// underlined character, or else its first one.
char ItemKey(const MenuItem& item);

bool IsChoosable(const MenuItem& item);

// Where a menu of the given size (frame pixels) opens for a screen point:
// right and below it, turned to the left or above it where the screen ends
// there.
POINT PlaceMenu(int x, int y, int frameWidth, int frameHeight);
// Where an item's submenu opens, beside the menu window that holds it (its
// place on the screen); the item's box and the submenu's size in frame pixels.
POINT PlaceSubmenu(const RECT& parentWindow, const RECT& itemBox, int frameWidth, int frameHeight);

// Draws the menu into its window's device context; `selected` is the
// highlighted item's index or -1.
void DrawMenu(HDC dc, const HMENU__& menu, int selected);

} // namespace platform
