// A 32-bit framebuffer as drawing code sees it.
#pragma once

#include <cstdint>

namespace platform {

// Pixels are 0x00RRGGBB, row after row, `width` pixels a row.  Drawing
// touches only pixels inside the clip rectangle (left and top inclusive,
// right and bottom exclusive), which always lies inside the buffer.
struct PixelTarget {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int clipLeft = 0;
    int clipTop = 0;
    int clipRight = 0;
    int clipBottom = 0;

    void Plot(int x, int y, std::uint32_t color)
    {
        if (x >= clipLeft && x < clipRight && y >= clipTop && y < clipBottom)
            pixels[y * width + x] = color;
    }
};

} // namespace platform
