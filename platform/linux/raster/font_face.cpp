// Crisp text with FreeType: each glyph rendered once, one bit a pixel.
#include "platform/linux/raster/font_face.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_WINFONTS_H

#include "platform/common/cp1252.h"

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
    int left = 0;  // from the pen to the bitmap's left edge
    int top = 0;   // from the baseline up to the bitmap's top edge
    int width = 0; // pixels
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

int WholePixels(FT_Pos value26dot6)
{
    return static_cast<int>((value26dot6 + 32) >> 6);
}
int PixelsUp(FT_Pos value26dot6)
{
    return static_cast<int>((value26dot6 + 63) >> 6);
}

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

void LoadGlyph(FT_Face face, FT_UInt index, Glyph& glyph)
{
    if (FT_Load_Glyph(face, index, kLoadFlags) != 0)
        return; // a broken glyph: nothing, taking no room
    glyph.advance = WholePixels(face->glyph->advance.x);
    CopyBitmap(face->glyph, glyph);
}

// A Windows bitmap font (.fon or .fnt) has the cell and the glyphs of its
// one size, and is indexed by the bytes of its own code page.
bool LoadBitmapFace(FT_Face face, FontFace::Impl& impl)
{
    FT_WinFNT_HeaderRec header {};
    if (FT_Get_WinFNT_Header(face, &header) != 0 || header.charset != FT_WinFNT_ID_CP1252)
        return false;
    if (face->num_charmaps < 1 || FT_Set_Charmap(face, face->charmaps[0]) != 0 || FT_Select_Size(face, 0) != 0)
        return false;
    impl.metrics.ascent = header.ascent;
    impl.metrics.height = header.pixel_height;
    impl.metrics.descent = header.pixel_height - header.ascent;
    // Bytes outside the font's range draw its default character, as GDI does.
    const FT_UInt fallback = FT_Get_Char_Index(face, static_cast<FT_ULong>(header.first_char) + header.default_char);
    for (unsigned byte = 0x20; byte < 256; ++byte) {
        if (byte == 0x7F)
            continue; // DEL: a control character, like those below 0x20
        FT_UInt index = FT_Get_Char_Index(face, byte);
        if (index == 0)
            index = fallback;
        if (index != 0)
            LoadGlyph(face, index, impl.glyphs[byte]);
    }
    return true;
}

// An outline font, at an em size of pixelSize, reached through Unicode.
bool LoadOutlineFace(FT_Face face, int pixelSize, FontFace::Impl& impl)
{
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0)
        return false;
    const FT_Size_Metrics& size = face->size->metrics;
    impl.metrics.ascent = std::max(0, PixelsUp(size.ascender));
    impl.metrics.descent = std::max(0, PixelsUp(-size.descender));
    impl.metrics.height = impl.metrics.ascent + impl.metrics.descent;

    const FT_UInt replacement = FT_Get_Char_Index(face, 0xFFFD);
    int questionAdvance = 0;
    if (FT_Load_Char(face, '?', kLoadFlags) == 0)
        questionAdvance = WholePixels(face->glyph->advance.x);

    for (unsigned byte = 0x20; byte < 256; ++byte) {
        if (byte == 0x7F)
            continue;
        Glyph& glyph = impl.glyphs[byte];
        FT_UInt index = FT_Get_Char_Index(face, Cp1252ToUnicode(static_cast<unsigned char>(byte)));
        if (index == 0)
            index = replacement;
        if (index == 0) {
            glyph.advance = questionAdvance; // a gap as wide as '?'
            continue;
        }
        LoadGlyph(face, index, glyph);
    }
    return true;
}

// Renders the code page's glyphs; null when the font cannot be opened at
// that size.  A bitmap font file may hold several sizes, one face each:
// the face whose cell is pixelSize high is taken.  FreeType is needed only
// here: the glyphs are kept as bits.
std::unique_ptr<FontFace::Impl> LoadImpl(const std::string& path, int pixelSize)
{
    if (pixelSize <= 0 || pixelSize > 0xFFFF)
        return nullptr;
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0)
        return nullptr;
    const LibraryPtr library(rawLibrary);
    FT_Long faceCount = 1;
    for (FT_Long faceIndex = 0; faceIndex < faceCount; ++faceIndex) {
        FT_Face rawFace = nullptr;
        if (FT_New_Face(library.get(), path.c_str(), faceIndex, &rawFace) != 0)
            return nullptr;
        const FacePtr face(rawFace); // declared after the library: freed before it
        faceCount = face->num_faces;
        auto impl = std::make_unique<FontFace::Impl>();
        if (FT_IS_SCALABLE(face.get()))
            return LoadOutlineFace(face.get(), pixelSize, *impl) ? std::move(impl) : nullptr;
        if (face->num_fixed_sizes == 1 && face->available_sizes[0].height == pixelSize)
            return LoadBitmapFace(face.get(), *impl) ? std::move(impl) : nullptr;
    }
    return nullptr;
}

// Bold as GDI makes it of a bitmap font: each glyph drawn again one pixel
// to the right, which widens it and its advance by a pixel.
void Embolden(FontFace::Impl& impl)
{
    for (Glyph& glyph : impl.glyphs) {
        if (glyph.advance == 0 && glyph.rows == 0)
            continue;
        ++glyph.advance;
        if (glyph.rows == 0)
            continue;
        Glyph bold = glyph;
        bold.width = glyph.width + 1;
        bold.pitch = (bold.width + 7) / 8;
        bold.bits.assign(static_cast<std::size_t>(bold.pitch * bold.rows), 0);
        for (int row = 0; row < glyph.rows; ++row)
            for (int column = 0; column < bold.width; ++column) {
                const bool inked =
                    (column < glyph.width && glyph.Bit(column, row)) || (column > 0 && glyph.Bit(column - 1, row));
                if (inked)
                    bold.bits[static_cast<std::size_t>(row * bold.pitch + column / 8)] |=
                        static_cast<unsigned char>(0x80 >> (column % 8));
            }
        glyph = std::move(bold);
    }
}

} // namespace

FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl))
{
}

FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::Open(const std::string& path, int pixelSize)
{
    auto impl = LoadImpl(path, pixelSize);
    if (!impl)
        return nullptr;
    return std::unique_ptr<FontFace>(new FontFace(std::move(impl)));
}

const FontMetrics& FontFace::Metrics() const
{
    return impl_->metrics;
}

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

namespace {

// Where a stock font comes from: Windows' own bitmap font of that cell
// (from Debian's fonts-wine), else DejaVu at a size of the same cell.
struct StockFontSource {
    const char* bitmapFile;
    int cellHeight;
    bool emboldened;
    const char* outlineFile;
    int outlinePixelSize;
    bool trimDescent;
};

std::string FontPath(const char* defaultFolder, const char* file)
{
    const char* folder = std::getenv("ODELIX_FONT_DIR");
    std::string path = folder != nullptr && *folder != '\0' ? folder : defaultFolder;
    if (path.back() != '/')
        path += '/';
    return path + file;
}

// Each missing font file is named once, however many stock fonts use it.
void ReportMissing(const std::string& path, const char* package, const char* consequence)
{
    static std::set<std::string> reported;
    if (reported.insert(path).second)
        std::fprintf(stderr, "odelix: cannot open the font %s (Debian package %s)%s\n", path.c_str(), package,
                     consequence);
}

std::unique_ptr<FontFace::Impl> LoadStock(const StockFontSource& source)
{
    const std::string bitmapPath = FontPath("/usr/share/wine/fonts", source.bitmapFile);
    if (auto impl = LoadImpl(bitmapPath, source.cellHeight)) {
        if (source.emboldened)
            Embolden(*impl);
        return impl;
    }
    ReportMissing(bitmapPath, "fonts-wine", "; drawing with DejaVu instead");
    const std::string outlinePath = FontPath("/usr/share/fonts/truetype/dejavu", source.outlineFile);
    auto impl = LoadImpl(outlinePath, source.outlinePixelSize);
    if (!impl) {
        // Windows would always have its fonts; here missing packages
        // leave the windows without text, so say which.
        ReportMissing(outlinePath, "fonts-dejavu-core", "");
        return nullptr;
    }
    if (source.trimDescent) {
        // DejaVu Sans Bold's descender (3.07 pixels at 13) rounds up to 4,
        // for glyphs outside the code page; those of the code page reach 3
        // below the baseline, which makes the System font's 16-pixel cell
        // with its ascent of 13 and descent of 3.
        int deepest = 0;
        for (const auto& glyph : impl->glyphs)
            if (glyph.rows > 0)
                deepest = std::max(deepest, glyph.rows - glyph.top);
        FontMetrics& metrics = impl->metrics;
        metrics.descent = std::min(metrics.descent, deepest);
        metrics.height = metrics.ascent + metrics.descent;
    }
    return impl;
}

} // namespace

const FontFace* StockFontFace(StockFontKind kind)
{
    // DejaVu em sizes measured with FreeType 2.12.1 and fonts-dejavu-core
    // 2.37: 13 makes the System cell of 16 (see LoadStock), 10 the cell of 13.
    constexpr StockFontSource kSystem {"vgasys.fon", 16, false, "DejaVuSans-Bold.ttf", 13, true};
    constexpr StockFontSource kAnsiVariable {"sserife.fon", 13, false, "DejaVuSans.ttf", 10, false};
    constexpr StockFontSource kMenuDefault {"sserife.fon", 13, true, "DejaVuSans-Bold.ttf", 10, false};
    const auto open = [](const StockFontSource& source) -> std::unique_ptr<FontFace> {
        auto impl = LoadStock(source);
        if (!impl)
            return nullptr;
        return std::unique_ptr<FontFace>(new FontFace(std::move(impl)));
    };
    switch (kind) {
    case StockFontKind::System: {
        static const std::unique_ptr<FontFace> face = open(kSystem);
        return face.get();
    }
    case StockFontKind::AnsiVariable: {
        static const std::unique_ptr<FontFace> face = open(kAnsiVariable);
        return face.get();
    }
    case StockFontKind::MenuDefault: {
        static const std::unique_ptr<FontFace> face = open(kMenuDefault);
        return face.get();
    }
    }
    return nullptr;
}

} // namespace platform
