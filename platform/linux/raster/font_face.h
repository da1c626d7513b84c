// Crisp (one bit a pixel) text in the stock fonts: Windows' own bitmap fonts
// where they are installed, else DejaVu at the same cell heights.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/linux/raster/pixel_target.h"

namespace platform {

struct FontMetrics {
    int ascent = 0;  // pixels from the cell's top to the baseline
    int descent = 0; // pixels below the baseline
    int height = 0;  // ascent + descent: the height of a text cell
};

enum class StockFontKind {
    System,       // SYSTEM_FONT: bold, proportional, 16-pixel cell
    AnsiVariable, // ANSI_VAR_FONT: regular, proportional, 13-pixel cell
    MenuDefault   // ANSI_VAR_FONT made bold, for a menu's default item
};

class FontFace {
public:
    // Opens an outline font at an em size of pixelSize, or the face of a
    // Windows bitmap font whose cell is pixelSize high; null when it cannot.
    static std::unique_ptr<FontFace> Open(const std::string& path, int pixelSize);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const FontMetrics& Metrics() const;
    // The width of a Windows-1252 text: the sum of its glyphs' advances.
    int TextWidth(std::string_view text) const;
    // Draws a Windows-1252 text with the top left corner of its cell at
    // (x, y), setting the glyphs' pixels to color.  Pen position after each
    // glyph advances exactly as TextWidth counts.
    void Draw(PixelTarget& target, int x, int y, std::string_view text, std::uint32_t color) const;

    struct Impl;

private:
    // StockFontFace emboldens a bitmap face, and sets the cell of DejaVu
    // Sans Bold standing in for the System font.
    friend const FontFace* StockFontFace(StockFontKind kind);
    explicit FontFace(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The font behind a stock font, opened once; null when its file is missing.
const FontFace* StockFontFace(StockFontKind kind);

} // namespace platform
