// Crisp text with FreeType: each glyph rendered once, one bit a pixel.
#include "platform/gdi/font_face.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/gdi/cp1252.h"

namespace platform {

namespace {

struct LibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
using LibraryPtr = std::unique_ptr<FT_LibraryRec_, LibraryDeleter>;

struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceDeleter>;

// A rendered glyph: rows of bits, the leftmost pixel in the high bit.
struct Glyph {
    int left = 0;    // from the pen to the bitmap's left edge
    int top = 0;     // from the baseline up to the bitmap's top edge
    int width = 0;   // pixels
    int rows = 0;
    int pitch = 0;   // bytes a row in `bits`
    int advance = 0; // pixels the pen moves on
    std::vector<unsigned char> bits;

    bool Bit(int column, int row) const
    {
        return (bits[static_cast<std::size_t>(row * pitch + column / 8)] >> (7 - column % 8)) & 1;
    }
};

constexpr FT_Int32 kLoadFlags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO;

int WholePixels(FT_Pos value26dot6) { return static_cast<int>((value26dot6 + 32) >> 6); }
int PixelsUp(FT_Pos value26dot6) { return static_cast<int>((value26dot6 + 63) >> 6); }

// The slot's bitmap as bits: a mono bitmap as it is, a grey one (a font
// with grey embedded bitmaps) cut at half.
void CopyBitmap(const FT_GlyphSlot slot, Glyph& glyph)
{
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return;
    if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.buffer == nullptr)
        return;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.pitch = (glyph.width + 7) / 8;
    glyph.bits.assign(static_cast<std::size_t>(glyph.pitch * glyph.rows), 0);
    const int sourcePitch = std::abs(bitmap.pitch);
    for (int row = 0; row < glyph.rows; ++row) {
        // A negative pitch stores the rows bottom up.
        const int sourceRow = bitmap.pitch >= 0 ? row : glyph.rows - 1 - row;
        const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(sourceRow) * sourcePitch;
        unsigned char* target = glyph.bits.data() + static_cast<std::ptrdiff_t>(row) * glyph.pitch;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            std::copy(source, source + glyph.pitch, target);
            // Bits past the width are not promised to be clear.
            if (glyph.width % 8 != 0)
                target[glyph.pitch - 1] &= static_cast<unsigned char>(0xFF << (8 - glyph.width % 8));
        } else {
            for (int column = 0; column < glyph.width; ++column)
                if (source[column] >= 128)
                    target[column / 8] |= static_cast<unsigned char>(0x80 >> (column % 8));
        }
    }
}

} // namespace

struct FontFace::Impl {
    FontMetrics metrics;
    std::array<Glyph, 256> glyphs; // by Windows-1252 byte
};

namespace {

// Renders the code page's glyphs; null when the font cannot be opened at
// that size.  FreeType is needed only here: the glyphs are kept as bits.
std::unique_ptr<FontFace::Impl> LoadImpl(const std::string& path, int pixelSize)
{
    if (pixelSize <= 0 || pixelSize > 0xFFFF)
        return nullptr;
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0)
        return nullptr;
    const LibraryPtr library(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(library.get(), path.c_str(), 0, &rawFace) != 0)
        return nullptr;
    const FacePtr face(rawFace); // declared after the library: freed before it
    if (FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(pixelSize)) != 0)
        return nullptr;

    auto impl = std::make_unique<FontFace::Impl>();
    const FT_Size_Metrics& size = face->size->metrics;
    impl->metrics.ascent = std::max(0, PixelsUp(size.ascender));
    impl->metrics.descent = std::max(0, PixelsUp(-size.descender));
    impl->metrics.height = impl->metrics.ascent + impl->metrics.descent;

    const FT_UInt replacement = FT_Get_Char_Index(face.get(), 0xFFFD);
    int questionAdvance = 0;
    if (FT_Load_Char(face.get(), '?', kLoadFlags) == 0)
        questionAdvance = WholePixels(face->glyph->advance.x);

    for (unsigned byte = 0x20; byte < 256; ++byte) {
        if (byte == 0x7F)
            continue; // DEL: a control character, like those below 0x20
        Glyph& glyph = impl->glyphs[byte];
        FT_UInt index = FT_Get_Char_Index(face.get(), Cp1252ToUnicode(static_cast<unsigned char>(byte)));
        if (index == 0)
            index = replacement;
        if (index == 0) {
            glyph.advance = questionAdvance; // a gap as wide as '?'
            continue;
        }
        if (FT_Load_Glyph(face.get(), index, kLoadFlags) != 0)
            continue; // a broken glyph: nothing, taking no room
        glyph.advance = WholePixels(face->glyph->advance.x);
        CopyBitmap(face->glyph, glyph);
    }
    return impl;
}

} // namespace

FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::Open(const std::string& path, int pixelSize)
{
    auto impl = LoadImpl(path, pixelSize);
    if (!impl)
        return nullptr;
    return std::unique_ptr<FontFace>(new FontFace(std::move(impl)));
}

const FontMetrics& FontFace::Metrics() const { return impl_->metrics; }

int FontFace::TextWidth(std::string_view text) const
{
    long long width = 0;
    for (const char c : text)
        width += impl_->glyphs[static_cast<unsigned char>(c)].advance;
    return static_cast<int>(std::clamp<long long>(width, INT_MIN, INT_MAX));
}

void FontFace::Draw(PixelTarget& target, int x, int y, std::string_view text, std::uint32_t color) const
{
    if (target.pixels == nullptr || target.clipLeft >= target.clipRight || target.clipTop >= target.clipBottom)
        return;
    // In long long, so that no far-off position overflows.
    long long pen = x;
    const long long baseline = static_cast<long long>(y) + impl_->metrics.ascent;
    for (const char c : text) {
        const Glyph& glyph = impl_->glyphs[static_cast<unsigned char>(c)];
        const long long left = pen + glyph.left;
        const long long top = baseline - glyph.top;
        pen += glyph.advance;
        // The part of the bitmap inside the clip rectangle.
        const long long fromColumn = std::max<long long>(0, target.clipLeft - left);
        const long long toColumn = std::min<long long>(glyph.width, target.clipRight - left);
        const long long fromRow = std::max<long long>(0, target.clipTop - top);
        const long long toRow = std::min<long long>(glyph.rows, target.clipBottom - top);
        for (long long row = fromRow; row < toRow; ++row)
            for (long long column = fromColumn; column < toColumn; ++column)
                if (glyph.Bit(static_cast<int>(column), static_cast<int>(row)))
                    target.Plot(static_cast<int>(left + column), static_cast<int>(top + row), color);
    }
}

const FontFace* StockFontFace(StockFontKind kind)
{
    // Em sizes measured with FreeType 2.12.1 and fonts-dejavu-core 2.37.
    constexpr int kSystemPixelSize = 13;       // cell 13 + 3 (see below)
    constexpr int kAnsiVariablePixelSize = 10; // cell 10 + 3, as the font says
    const auto open = [](const char* file, int pixelSize, bool trimDescent) -> std::unique_ptr<FontFace> {
        const char* folder = std::getenv("ODELIX_FONT_DIR");
        std::string path = folder != nullptr && *folder != '\0' ? folder : "/usr/share/fonts/truetype/dejavu";
        if (path.back() != '/')
            path += '/';
        path += file;
        auto impl = LoadImpl(path, pixelSize);
        if (!impl) {
            // Windows would always have its fonts; here a missing package
            // leaves the windows without text, so say which one.
            std::fprintf(stderr, "odelix: cannot open the font %s (Debian package fonts-dejavu-core)\n",
                         path.c_str());
            return nullptr;
        }
        if (trimDescent) {
            // The font's descender (3.07 pixels at 13) rounds up to 4, for
            // glyphs outside the code page; those of the code page reach
            // 3 below the baseline, which makes Windows' 16-pixel cell with
            // its ascent of 13 and descent of 3.
            int deepest = 0;
            for (const auto& glyph : impl->glyphs)
                if (glyph.rows > 0)
                    deepest = std::max(deepest, glyph.rows - glyph.top);
            FontMetrics& metrics = impl->metrics;
            metrics.descent = std::min(metrics.descent, deepest);
            metrics.height = metrics.ascent + metrics.descent;
        }
        return std::unique_ptr<FontFace>(new FontFace(std::move(impl)));
    };
    switch (kind) {
    case StockFontKind::System: {
        static const std::unique_ptr<FontFace> face = open("DejaVuSans-Bold.ttf", kSystemPixelSize, true);
        return face.get();
    }
    case StockFontKind::AnsiVariable: {
        static const std::unique_ptr<FontFace> face = open("DejaVuSans.ttf", kAnsiVariablePixelSize, false);
        return face.get();
    }
    case StockFontKind::MenuDefault: {
        static const std::unique_ptr<FontFace> face = open("DejaVuSans-Bold.ttf", kAnsiVariablePixelSize, false);
        return face.get();
    }
    }
    return nullptr;
}

} // namespace platform
