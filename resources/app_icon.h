// The program's icon (icon resource 1): a picture of 32 by 32 pixels and
// the same drawn anew for 48 by 48.
#pragma once

#include <cstdint>

namespace resources {

inline constexpr int kAppIconSize = 32;
inline constexpr int kAppIcon48Size = 48;

// One character a pixel, kAppIconSize rows of kAppIconSize characters;
// each character is a key of kAppIconPalette.
extern const char* const kAppIconRows[kAppIconSize];
// The 48-pixel picture in the same palette.
extern const char* const kAppIcon48Rows[kAppIcon48Size];

struct IconColor {
    char key;
    bool transparent;    // the background shows through
    std::uint32_t color; // 0x00RRGGBB when not transparent
};

extern const IconColor kAppIconPalette[];
extern const int kAppIconPaletteSize;

// Whether the icon of size by size pixels comes from the 48-pixel picture
// (48, its multiples, and the sizes that divide 48 but not 32: 24, 12)
// rather than from the 32-pixel one.
bool DrawnFrom48(int size);
// The pixel at (x, y) of the icon drawn size by size pixels, from the
// picture DrawnFrom48 names, scaled by nearest neighbour so that it stays
// crisp: 16 takes every other pixel of the 32, 24 every other of the 48,
// 256 repeats each pixel of the 32 eight times.
IconColor AppIconPixel(int x, int y, int size);

} // namespace resources
