// A 32-bit framebuffer as drawing code sees it.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Pixels are 0x00RRGGBB, row after row, `width` pixels a row.  Drawing
// touches only pixels inside the clip rectangle (left and top inclusive,
// right and bottom exclusive), which always lies inside the buffer, and
// outside the excluded boxes (the child windows of a parent that clips them).
struct PixelTarget {
    static constexpr int kMaxExcluded = 4;

    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int clipLeft = 0;
    int clipTop = 0;
    int clipRight = 0;
    int clipBottom = 0;
    std::array<PixelBox, kMaxExcluded> excluded {};
    int excludedCount = 0;

    bool Visible(int x, int y) const
    {
        if (x < clipLeft || x >= clipRight || y < clipTop || y >= clipBottom)
            return false;
        for (int i = 0; i < excludedCount; ++i)
            if (excluded[i].Contains(x, y))
                return false;
        return true;
    }

    void Plot(int x, int y, std::uint32_t color)
    {
        if (Visible(x, y))
            pixels[y * width + x] = color;
    }
};

} // namespace platform
