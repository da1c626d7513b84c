// The program's icon (icon resource 1): one 32 by 32 picture.
#pragma once

#include <cstdint>

namespace resources {

inline constexpr int kAppIconSize = 32;

// One character a pixel, kAppIconSize rows of kAppIconSize characters;
// each character is a key of kAppIconPalette.
extern const char* const kAppIconRows[kAppIconSize];

struct IconColor {
    char key;
    bool transparent;    // the background shows through
    std::uint32_t color; // 0x00RRGGBB when not transparent
};

extern const IconColor kAppIconPalette[];
extern const int kAppIconPaletteSize;

// The pixel at (x, y) of the icon drawn size by size pixels, scaled by
// nearest neighbour so that it stays crisp: 16 takes every other pixel,
// 48 and 256 repeat each one.
IconColor AppIconPixel(int x, int y, int size);

} // namespace resources
