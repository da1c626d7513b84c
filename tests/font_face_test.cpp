// The Windows-1252 code page and the crisp text of the stock fonts.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/common/cp1252.h"
#include "platform/linux/raster/font_face.h"

namespace {

using platform::Cp1252ToUnicode;
using platform::FontFace;
using platform::PixelTarget;
using platform::StockFontFace;
using platform::StockFontKind;
using platform::Utf8ToCp1252;

// Both colours keep the top byte zero and tests compare whole 32-bit pixels, so a Draw that also
// wrote an alpha byte would count as a third colour.
constexpr std::uint32_t kPaper = 0x00FFFFFF;
constexpr std::uint32_t kInk = 0x00123456;

// A framebuffer filled with paper, clipped to itself unless told.
struct Canvas {
    // These must equal the width and height in target: At computes its index from them, while Draw
    // works from target.
    int width;
    int height;
    std::vector<std::uint32_t> pixels;
    // Holds a raw pointer into pixels. A copied Canvas would still draw into the original's
    // buffer, and resizing pixels would leave the pointer dangling, so each canvas is built in
    // place with its final size.
    PixelTarget target;

    Canvas(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w * h), kPaper)
    {
        target.pixels = pixels.data();
        target.width = w;
        target.height = h;
        // Clip edges on the right and bottom are exclusive, so the full width and height let the
        // last column and row be drawn. The left and top edges and the excluded boxes keep what
        // PixelTarget starts with.
        target.clipRight = w;
        target.clipBottom = h;
    }
    // Rows lie one after another with no padding: in a canvas 30 wide, (0, 1) is index 30. There
    // is no bounds check, and x equal to width would read the first pixel of the next row.
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    // Anything other than paper counts, so a blended edge pixel is ink too; PlotsOnlyItsColour is
    // the test that tells the two apart.
    bool Inked(int x, int y) const { return At(x, y) != kPaper; }
    int InkCount() const
    {
        // Counts over the whole buffer, not only inside the clip, so stray pixels outside it are
        // counted as well.
        return static_cast<int>(
            std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p != kPaper; }));
    }
    // The rightmost and leftmost inked columns, -1 when there is no ink.
    int RightmostInk() const
    {
        // Columns are the outer loop, so the search ends at the first column that has ink in any
        // row.
        for (int x = width - 1; x >= 0; --x)
            for (int y = 0; y < height; ++y)
                if (Inked(x, y))
                    return x;
        // A caller that checks a lower bound of 0 or more fails on an empty picture, which is
        // wanted for real text; where a glyph may be blank, InkCount has to be asked first.
        return -1;
    }
    int LeftmostInk() const
    {
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                if (Inked(x, y))
                    return x;
        return -1;
    }
};

const FontFace& Stock(StockFontKind kind)
{
    // The face is shared between tests and stays open, so the reference returned here remains good
    // after the call.
    const FontFace* face = StockFontFace(kind);
    if (face == nullptr) // fails the test
        throw std::runtime_error("the stock fonts are missing (Debian packages fonts-wine, fonts-dejavu-core)");
    return *face;
}

// MenuDefault is left out because EmboldensTheMenuFaceByOnePixel ties it to AnsiVariable pixel by
// pixel.
const StockFontKind kKinds[] = {StockFontKind::System, StockFontKind::AnsiVariable};

// The UTF-8 encoding of one code point.
std::string Utf8(char32_t c)
{
    // A second encoder, independent of the platform code, so that the round trip below does not
    // check the converter against itself. U+20AC takes the three-byte branch: 0xE0 | 0x2, 0x80 |
    // 0x02 and 0x80 | 0x2C give E2 82 AC.
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

TEST(Cp1252ToUnicode, FollowsTheCodePage)
{
    // The samples sit at the borders of the ranges: up to 0x7F and from 0xA0 on the code point
    // equals the byte, and only 0x80 to 0x9F need a table.
    EXPECT_EQ(Cp1252ToUnicode(0x00), U'\u0000');
    EXPECT_EQ(Cp1252ToUnicode('A'), U'A');
    EXPECT_EQ(Cp1252ToUnicode(0x7F), U'\u007F');
    EXPECT_EQ(Cp1252ToUnicode(0x80), U'\u20AC');
    EXPECT_EQ(Cp1252ToUnicode(0x8A), U'\u0160');
    EXPECT_EQ(Cp1252ToUnicode(0x96), U'\u2013');
    EXPECT_EQ(Cp1252ToUnicode(0x9F), U'\u0178');
    EXPECT_EQ(Cp1252ToUnicode(0xA0), U'\u00A0');
    EXPECT_EQ(Cp1252ToUnicode(0xE4), U'\u00E4');
    EXPECT_EQ(Cp1252ToUnicode(0xFF), U'\u00FF');
    // The values are kept as int so that a failure prints a number rather than a raw character.
    for (const int undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(Cp1252ToUnicode(static_cast<unsigned char>(undefined)), U'\uFFFD') << undefined;
}

TEST(Cp1252ToUnicode, IsUndefinedOnlyAtTheFiveGaps)
{
    int undefined = 0;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop. With the test above, a count of five proves that no other byte is undefined.
    for (int b = 0; b < 256; ++b)
        undefined += Cp1252ToUnicode(static_cast<unsigned char>(b)) == U'\uFFFD';
    EXPECT_EQ(undefined, 5);
}

TEST(Utf8ToCp1252, RoundTripsEveryDefinedByte)
{
    for (int b = 0; b < 256; ++b) {
        const char32_t c = Cp1252ToUnicode(static_cast<unsigned char>(b));
        // The gaps have no way back: they all become U+FFFD, which Utf8ToCp1252 turns into '?', so
        // they are left out of the round trip.
        if (c == U'\uFFFD')
            continue;
        // Built by length, so that byte 0 gives a string of one character and not an empty one.
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(platform::Cp1252ToUtf8(byte), Utf8(c)) << "byte " << b;
        EXPECT_EQ(Utf8ToCp1252(Utf8(c)), byte) << "byte " << b;
    }
}

TEST(Utf8ToCp1252, ConvertsOrMarks)
{
    struct Case {
        std::string utf8;
        std::string cp1252;
    };
    // A well-formed character without a counterpart gives one '?', however many bytes it has: F0
    // 9F 8E B5 becomes a single mark. Malformed input gives one '?' per rejected byte, and reading
    // resumes at the next byte, so C3 C3 A4 becomes '?' and then E4. Some literals are split
    // because a hex escape would otherwise swallow a following letter such as 'e' or 'A'.
    const Case cases[] = {
        // clang-format off
        {"", ""},
        {"Mein langer Titel", "Mein langer Titel"},
        {"Gr\xC3\xB6\xC3\x9F" "e", "Gr\xF6\xDF" "e"},        // Größe
        {"\xE2\x82\xAC", "\x80"},                            // U+20AC euro
        {"\xC5\xB8", "\x9F"},                                // U+0178
        {"\xE2\x80\x93", "\x96"},                            // U+2013 en dash
        {"\xE6\x97\xA5", "?"},                               // U+65E5, Japanese
        {"a\xF0\x9F\x8E\xB5z", "a?z"},                       // U+1F3B5, outside the BMP
        {"\xC2\x81", "?"},                                   // U+0081: a gap of the code page
        {"\xC2\x80", "?"},                                   // U+0080: not byte 0x80
        {"\xEF\xBF\xBD", "?"},                               // U+FFFD itself
        {std::string("a\0b", 3), std::string("a\0b", 3)},    // NUL is a character
        {"\xFF", "?"},                                       // never in UTF-8
        {"A\x80" "B", "A?B"},                                // a lone continuation byte
        {"\xE4nder", "?nder"},                               // Windows-1252, not UTF-8
        {"\xC0\xAF", "??"},                                  // overlong '/'
        {"\xE0\x80\xAF", "???"},                             // overlong '/'
        {"\xF0\x82\x82\xAC", "????"},                        // overlong euro
        {"\xED\xA0\x80", "???"},                             // surrogate U+D800
        {"\xF4\x90\x80\x80", "????"},                        // above U+10FFFF
        {"\xE2\x82", "??"},                                  // truncated at the end
        {"\xE2\x82" "A", "??A"},                             // truncated before a character
        {"\xC3" "\xC3\xA4", "?\xE4"},                        // truncated before a sequence
        // clang-format on
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << '"' << c.utf8 << '"';
}

TEST(StockFontFace, HasTheWindowsCellHeights)
{
    const auto& system = Stock(StockFontKind::System).Metrics();
    EXPECT_EQ(system.height, 16);
    // Ascent and descent fill the cell exactly, so the height contains no extra line gap.
    EXPECT_EQ(system.ascent + system.descent, system.height);
    const auto& ansi = Stock(StockFontKind::AnsiVariable).Metrics();
    EXPECT_EQ(ansi.height, 13);
    EXPECT_EQ(ansi.ascent + ansi.descent, ansi.height);
}

TEST(StockFontFace, IsOpenedOnce)
{
    EXPECT_EQ(StockFontFace(StockFontKind::System), StockFontFace(StockFontKind::System));
    // Also guards the line above: if both fonts were missing, two null pointers would compare
    // equal there, but they fail here.
    EXPECT_NE(StockFontFace(StockFontKind::System), StockFontFace(StockFontKind::AnsiVariable));
}

// Each in a fresh process, since the stock fonts are opened once.
TEST(StockFontFaceDeathTest, ReadsTheFolderFromTheEnvironment)
{
    // The threadsafe style starts the test binary anew for the child. A plain fork would inherit
    // faces that earlier tests had already opened, and the environment variable would come too
    // late to matter.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // setenv runs only in the child, so the parent's later tests keep their own font folder. A
    // folder without fonts must give null for both kinds, with no search elsewhere; the empty
    // pattern accepts whatever is written to stderr.
    EXPECT_EXIT(
        {
            setenv("ODELIX_FONT_DIR", "/nonexistent/odelix-fonts", 1);
            std::exit(StockFontFace(StockFontKind::System) == nullptr &&
                              StockFontFace(StockFontKind::AnsiVariable) == nullptr
                          ? 0
                          : 1);
        },
        testing::ExitedWithCode(0), "");
    // The folder is given with a trailing slash, so the path must be joined correctly in that form
    // too.
    EXPECT_EXIT(
        {
            setenv("ODELIX_FONT_DIR", "/usr/share/fonts/truetype/dejavu/", 1);
            std::exit(StockFontFace(StockFontKind::System) != nullptr ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Windows' own bitmap fonts, where fonts-wine is installed: the face and
// the help window were laid out for their widths.
TEST(StockFontFace, HasTheWindowsWidths)
{
    // The file is probed directly because Stock would return the DejaVu fallback without any sign
    // of it, and the exact widths below hold only for the bitmap fonts.
    if (FontFace::Open("/usr/share/wine/fonts/sserife.fon", 13) == nullptr)
        GTEST_SKIP() << "fonts-wine is not installed";
    EXPECT_EQ(Stock(StockFontKind::System).TextWidth("Tunari Odelix"), 87);
    const char* helpLine = "you would like to process from your \"Explorer\" or \"My Computer\" window";
    // Starting at x 30, the line ends at 30 + 342 = 372, which leaves 13 pixels before the edge.
    EXPECT_EQ(Stock(StockFontKind::AnsiVariable).TextWidth(helpLine), 342); // from x 30, inside the panel's edge at 385
    // With the cell heights of 13 and 16 tested above, these ascents leave descents of 2 and 3
    // pixels.
    EXPECT_EQ(Stock(StockFontKind::AnsiVariable).Metrics().ascent, 11);
    EXPECT_EQ(Stock(StockFontKind::System).Metrics().ascent, 13);
}

// The menu's default item: the regular face drawn again a pixel to the
// right, each glyph a pixel wider.
TEST(StockFontFace, EmboldensTheMenuFaceByOnePixel)
{
    if (FontFace::Open("/usr/share/wine/fonts/sserife.fon", 13) == nullptr)
        GTEST_SKIP() << "fonts-wine is not installed";
    const FontFace& regular = Stock(StockFontKind::AnsiVariable);
    const FontFace& bold = Stock(StockFontKind::MenuDefault);
    for (const char* text : {"Zur Tunari Internet Site", "Go to the Tunari Internet Site", "\xC4\xD6\xDC"}) {
        const std::string_view view(text);
        // One extra pixel per byte, since each byte is one glyph in this code page: the 24
        // characters of the first text make it 24 pixels wider, the three umlauts of the last make
        // it 3 wider.
        EXPECT_EQ(bold.TextWidth(view), regular.TextWidth(view) + static_cast<int>(view.size())) << text;
    }
    // Starts after the space and skips 0x7F, a control byte that takes no room and draws nothing.
    for (int b = 0x21; b < 256; ++b) {
        if (b == 0x7F)
            continue;
        const std::string glyph(1, static_cast<char>(b));
        Canvas once(30, 16);
        regular.Draw(once.target, 5, 1, glyph, kInk);
        // Builds the expected picture by drawing the regular glyph at x 5 and again at x 6; the
        // bold face must produce the same from one call at x 5.
        Canvas twice(30, 16);
        regular.Draw(twice.target, 5, 1, glyph, kInk);
        regular.Draw(twice.target, 6, 1, glyph, kInk);
        Canvas emboldened(30, 16);
        bold.Draw(emboldened.target, 5, 1, glyph, kInk);
        // Stops at the first differing byte, as a failure prints two vectors of 480 pixels.
        ASSERT_EQ(emboldened.pixels, twice.pixels) << "byte " << b;
    }
}

// Without fonts-wine the stock fonts are DejaVu, and each missing file is
// named once.
TEST(StockFontFaceDeathTest, FallsBackToDejaVuAndSaysSoOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Handed to the death test as a matcher on everything the child wrote to stderr.
    const auto namesEachFileOnce = [](const std::string& err) {
        const auto count = [&](const std::string& what) {
            int n = 0;
            // The search resumes one character after each hit; resuming at the hit itself would
            // find the same one forever.
            for (auto at = err.find(what); at != std::string::npos; at = err.find(what, at + 1))
                ++n;
            return n;
        };
        // The child opens three stock faces, yet each message must appear exactly once: a second
        // report of the same missing file fails just as a missing report does.
        return count("sserife.fon (Debian package fonts-wine); drawing with DejaVu instead") == 1 &&
            count("vgasys.fon (Debian package fonts-wine)") == 1;
    };
    // The null checks in all come first and && stops there, so Metrics is not reached through a
    // null face. The height shows that the fallback keeps the 13-pixel cell.
    EXPECT_EXIT(
        {
            setenv("ODELIX_FONT_DIR", "/usr/share/fonts/truetype/dejavu/", 1);
            const bool all = StockFontFace(StockFontKind::System) != nullptr &&
                StockFontFace(StockFontKind::AnsiVariable) != nullptr &&
                StockFontFace(StockFontKind::MenuDefault) != nullptr;
            std::exit(all && StockFontFace(StockFontKind::AnsiVariable)->Metrics().height == 13 ? 0 : 1);
        },
        testing::ExitedWithCode(0), testing::Truly(namesEachFileOnce));
}

TEST(FontFace, OpensNothingFromNothing)
{
    // A missing file and a size of zero or less are answered with null, not with an exception,
    // which is why callers compare with nullptr.
    EXPECT_EQ(FontFace::Open("/nonexistent/odelix-font.ttf", 13), nullptr);
    EXPECT_EQ(FontFace::Open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0), nullptr);
    EXPECT_EQ(FontFace::Open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", -5), nullptr);
    // A bitmap font has only the sizes it holds.
    EXPECT_EQ(FontFace::Open("/usr/share/wine/fonts/sserife.fon", 14), nullptr);
}

// The dialog texts fit their controls, as they do on Windows.
TEST(StockFontFace, KeepsTheDialogTextsInTheirControls)
{
    const FontFace& system = Stock(StockFontKind::System);
    for (const char* text : {"Drag and drop the midi file(s)", "moved to the \"No_lyric\" directory",
                             "zu \xE4ndernden Midi File(s)", "\"No_lyric\"-Verzeichnis verschoben"}) {
        // The limits are loose because the width depends on which font is installed. The lower one
        // catches a face that measures too little, for instance by dropping characters.
        EXPECT_LT(system.TextWidth(text), 300) << text;
        EXPECT_GT(system.TextWidth(text), 150) << text;
    }
    const FontFace& ansi = Stock(StockFontKind::AnsiVariable);
    const char* text = "Certain older sequencer models may react negatively to our lyric meta";
    EXPECT_LT(ansi.TextWidth(text), 370);
    EXPECT_GT(ansi.TextWidth(text), 250);
}

TEST(FontFace, WidthsAdd)
{
    // Mixes plain letters, an umlaut, the euro sign (0x80) and a gap (0x81), so that every kind of
    // visible glyph falls next to a split.
    const std::string text = "Drag and drop: zu \xE4ndernden \x80 \x81 \"No_lyric\" W.";
    for (const StockFontKind kind : kKinds) {
        const FontFace& face = Stock(kind);
        EXPECT_EQ(face.TextWidth(""), 0);
        // Runs up to and including size(), where substr still returns an empty string. Equality at
        // every split means that no pair of letters is kerned; DrawsPiecesWhereTextWidthPutsThem
        // relies on the same rule for the pen.
        for (std::size_t split = 0; split <= text.size(); ++split)
            EXPECT_EQ(face.TextWidth(text), face.TextWidth(text.substr(0, split)) + face.TextWidth(text.substr(split)));
    }
}

TEST(FontFace, ControlBytesTakeNoRoomAndDrawNothing)
{
    for (const StockFontKind kind : kKinds) {
        const FontFace& face = Stock(kind);
        // The length is given because the first byte is NUL; built from the literal alone, the
        // string would be empty and the test would prove nothing.
        const std::string controls("\0\x01\t\n\r\x1B\x1F\x7F", 8);
        EXPECT_EQ(face.TextWidth(controls), 0);
        // A NUL in the middle is skipped like other control bytes and does not end the text: the B
        // after it still counts.
        EXPECT_EQ(face.TextWidth(std::string("A\0B", 3)), face.TextWidth("AB"));
        Canvas canvas(40, 20);
        face.Draw(canvas.target, 2, 2, controls, kInk);
        EXPECT_EQ(canvas.InkCount(), 0);
    }
}

TEST(FontFace, DrawsTheReplacementGlyphForTheGaps)
{
    for (const StockFontKind kind : kKinds) {
        const FontFace& face = Stock(kind);
        EXPECT_GT(face.TextWidth("\x81"), 0);
        // Two different gaps share one width, as both go through U+FFFD to the same glyph.
        EXPECT_EQ(face.TextWidth("\x81"), face.TextWidth("\x9D"));
        Canvas canvas(40, 20);
        face.Draw(canvas.target, 2, 2, "\x81", kInk);
        // More than a stray dot: the gap must be visible, unlike the control bytes.
        EXPECT_GT(canvas.InkCount(), 10);
    }
}

TEST(FontFace, DrawsNothingForNothing)
{
    Canvas canvas(40, 20);
    Stock(StockFontKind::System).Draw(canvas.target, 2, 2, "", kInk);
    EXPECT_EQ(canvas.InkCount(), 0);
}

// Every character of the code page, alone, lies inside its cell and inside
// its advance give or take a pixel or two of overhang.
TEST(FontFace, KeepsEveryGlyphInItsCell)
{
    for (const StockFontKind kind : kKinds) {
        const FontFace& face = Stock(kind);
        const int height = face.Metrics().height;
        for (int b = 0x20; b < 256; ++b) {
            const std::string text(1, static_cast<char>(b));
            // The glyph is drawn at (20, 10), which leaves ten rows above and below the cell and
            // room at both sides, so ink that strays lands in the buffer and is seen instead of
            // being clipped.
            Canvas canvas(60, height + 20);
            face.Draw(canvas.target, 20, 10, text, kInk);
            for (int y = 0; y < canvas.height; ++y)
                for (int x = 0; x < canvas.width; ++x)
                    if (canvas.Inked(x, y)) {
                        // Vertically nothing may leave the cell, since a line of text owns exactly
                        // its height; only sideways is an overhang of two pixels allowed.
                        EXPECT_GE(y, 10) << "byte " << b;
                        EXPECT_LT(y, 10 + height) << "byte " << b;
                    }
            // The space draws nothing, and its -1 from LeftmostInk would fail the check below.
            if (canvas.InkCount() > 0) {
                EXPECT_GE(canvas.LeftmostInk(), 20 - 2) << "byte " << b;
                EXPECT_LT(canvas.RightmostInk(), 20 + face.TextWidth(text) + 2) << "byte " << b;
            }
        }
    }
}

TEST(FontFace, PlotsOnlyItsColour)
{
    for (const StockFontKind kind : kKinds) {
        Canvas canvas(420, 20);
        Stock(kind).Draw(canvas.target, 1, 1, "Drag and drop \xC4\xD6\xDC\xDF \x80 \xA9\xAE\xB5 @&%$#", kInk);
        EXPECT_GT(canvas.InkCount(), 200);
        // Antialiased text would leave shades between paper and ink; one such pixel ends the test.
        for (const std::uint32_t pixel : canvas.pixels)
            ASSERT_TRUE(pixel == kPaper || pixel == kInk) << std::hex << pixel;
    }
}

TEST(FontFace, InksTheSpanTextWidthCounts)
{
    for (const StockFontKind kind : kKinds) {
        const FontFace& face = Stock(kind);
        for (const char* text : {"Drag and drop the midi file(s)", "moved to the \"No_lyric\" directory",
                                 "zu \xE4ndernden Midi File(s)", "HHHH", "mmm"}) {
            const int width = face.TextWidth(text);
            // Twenty spare columns on each side make ink before or after the counted span visible.
            Canvas canvas(width + 40, face.Metrics().height + 4);
            face.Draw(canvas.target, 20, 2, text, kInk);
            EXPECT_GE(canvas.LeftmostInk(), 20) << text;
            EXPECT_LT(canvas.RightmostInk(), 20 + width) << text;
            // For a width of 87, the last inked column must lie from 103 to 106: inside the span,
            // but no more than four columns short of its end.
            EXPECT_GE(canvas.RightmostInk(), 20 + width - 4) << text; // only the side bearing is left over
        }
    }
}

// The pen moves on exactly as TextWidth counts: a text drawn whole is the
// same picture as its two halves drawn one after the other.
TEST(FontFace, DrawsPiecesWhereTextWidthPutsThem)
{
    const std::string text = "zu \xE4ndernden Midi File(s) \x80\x81 Wave";
    for (const StockFontKind kind : kKinds) {
        const FontFace& face = Stock(kind);
        Canvas whole(face.TextWidth(text) + 20, 24);
        face.Draw(whole.target, 5, 3, text, kInk);
        // The cuts fall inside "zu", inside the umlaut word, right after it, and inside "File", so
        // pieces begin with letters as well as with a space.
        for (const std::size_t split : {1u, 5u, 12u, 20u}) {
            const std::string a = text.substr(0, split);
            Canvas pieces(whole.width, whole.height);
            face.Draw(pieces.target, 5, 3, a, kInk);
            // The second piece starts where the first one's width ends; one pixel of disagreement
            // between Draw and TextWidth would shift all the rest.
            face.Draw(pieces.target, 5 + face.TextWidth(a), 3, text.substr(split), kInk);
            EXPECT_EQ(pieces.pixels, whole.pixels) << "split at " << split;
        }
    }
}

TEST(FontFace, PlotsOnlyInsideTheClip)
{
    for (const StockFontKind kind : kKinds) {
        const FontFace& face = Stock(kind);
        // Over every edge: from left of the clip, above it, on past its right and bottom.
        const auto draw = [&](PixelTarget& target) {
            face.Draw(target, -5, -3, "WWWWWWWWWW", kInk);
            face.Draw(target, 1, 6, "Wgjpy|Wgjpy|", kInk);
        };
        Canvas clipped(40, 24);
        // The clip is half-open: columns 6 to 29 and rows 4 to 11 may be drawn, 24 by 8 pixels.
        clipped.target.clipLeft = 6;
        clipped.target.clipTop = 4;
        clipped.target.clipRight = 30;
        clipped.target.clipBottom = 12;
        draw(clipped.target);
        Canvas whole(40, 24);
        draw(whole.target);
        int inside = 0;
        int cut = 0;
        for (int y = 0; y < whole.height; ++y)
            for (int x = 0; x < whole.width; ++x) {
                if (x >= 6 && x < 30 && y >= 4 && y < 12) {
                    // Inside the clip the picture must be identical to the unclipped one, so a
                    // glyph cut at an edge may not be shifted or dropped whole.
                    ASSERT_EQ(clipped.At(x, y), whole.At(x, y)) << x << "," << y;
                    inside += clipped.Inked(x, y);
                } else {
                    ASSERT_FALSE(clipped.Inked(x, y)) << x << "," << y;
                    cut += whole.Inked(x, y);
                }
            }
        EXPECT_GT(inside, 20);
        EXPECT_GT(cut, 20); // the clip did cut
    }
}

// Through Plot, so it stays out of the child windows' boxes too.
TEST(FontFace, KeepsOutOfExcludedBoxes)
{
    const FontFace& face = Stock(StockFontKind::System);
    Canvas canvas(120, 20);
    // The boxes are half-open like the clip and lie at different heights: the first covers rows 0
    // to 9, the second rows 8 to 19. The text must therefore go on below the one and above the
    // other, not skip whole columns.
    canvas.target.excluded[0] = platform::PixelBox {20, 0, 40, 10};
    canvas.target.excluded[1] = platform::PixelBox {60, 8, 80, 20};
    canvas.target.excludedCount = 2;
    face.Draw(canvas.target, 0, 0, "WWWWWWWWWWWW", kInk);
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x)
            if ((x >= 20 && x < 40 && y < 10) || (x >= 60 && x < 80 && y >= 8)) {
                ASSERT_FALSE(canvas.Inked(x, y)) << x << "," << y;
            }
    // Keeps the test from passing because nothing was drawn at all.
    EXPECT_GT(canvas.InkCount(), 100);
}

TEST(FontFace, CutsTextAtTheLeftEdgeWithoutWrapping)
{
    const char* text = "Wide Words";
    for (const StockFontKind kind : kKinds) {
        const FontFace& face = Stock(kind);
        const int shift = 9;
        // Drawn at -9 in a buffer whose rows follow one another in memory
        // (a wrapped pixel would land at the end of the row above) ...
        Canvas cut(30, 20);
        // Column -1 of row 2 would be index 2 * 30 - 1 = 59, a valid address that is really column
        // 29 of row 1, so a missing check on the left shows as ink there and not as a crash.
        face.Draw(cut.target, -shift, 2, text, kInk);
        // ... it is the same as drawn whole and cut afterwards.
        Canvas whole(30 + shift, 20);
        face.Draw(whole.target, 0, 2, text, kInk);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_EQ(cut.Inked(x, y), whole.Inked(x + shift, y)) << x << "," << y;
        EXPECT_GT(cut.InkCount(), 20);
    }
}

TEST(FontFace, DrawsNothingFarOutside)
{
    const FontFace& face = Stock(StockFontKind::System);
    Canvas canvas(40, 20);
    // These positions fit an int with room for the text's own size: 2'147'483'000 is 647 below the
    // maximum. A pixel index computed from them would not fit, so the clip has to be tested before
    // the row is multiplied by the width.
    face.Draw(canvas.target, 2'000'000'000, 2, "WWWW", kInk);
    face.Draw(canvas.target, -2'000'000'000, 2, "WWWW", kInk);
    face.Draw(canvas.target, 2, 2'147'483'000, "WWWW", kInk);
    face.Draw(canvas.target, 2, -2'147'483'000, "WWWW", kInk);
    EXPECT_EQ(canvas.InkCount(), 0);
}

TEST(FontFace, BoldIsHeavierThanRegular)
{
    const char* text = "Drag and drop";
    Canvas bold(200, 20);
    Stock(StockFontKind::System).Draw(bold.target, 0, 0, text, kInk);
    Canvas regular(200, 20);
    Stock(StockFontKind::AnsiVariable).Draw(regular.target, 0, 0, text, kInk);
    // The product is taken before the division, so little is lost to rounding: 101 regular pixels
    // require more than 151 bold ones.
    EXPECT_GT(bold.InkCount(), regular.InkCount() * 3 / 2);
}

} // namespace
