// Crisp (one bit a pixel) text in the two stock fonts, from the DejaVu fonts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gdi/pixel_target.h"

namespace platform {

struct FontMetrics {
    int ascent = 0;  // pixels from the cell's top to the baseline
    int descent = 0; // pixels below the baseline
    int height = 0;  // ascent + descent: the height of a text cell
};

enum class StockFontKind {
    System,      // SYSTEM_FONT: bold, proportional, 16-pixel cell
    AnsiVariable, // ANSI_VAR_FONT: regular, proportional, 13-pixel cell
    MenuDefault   // ANSI_VAR_FONT made bold, for a menu's default item
};

class FontFace {
public:
    // Opens a TrueType file at an em size of pixelSize; null when it cannot.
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
    // StockFontFace sets the System font's cell, which no whole pixel size
    // of DejaVu Sans Bold gives by the font's own metrics.
    friend const FontFace* StockFontFace(StockFontKind kind);
    explicit FontFace(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The font behind a stock font, opened once; null when its file is missing.
const FontFace* StockFontFace(StockFontKind kind);

} // namespace platform
