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

} // namespace resources
