// The program's icon picture.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "resources/app_icon.h"

namespace {

// Looks the key up in the palette directly, as AppIconPixel would hide an unknown character behind
// a transparent pixel.
const resources::IconColor* ColorOf(char key)
{
    for (int i = 0; i < resources::kAppIconPaletteSize; ++i) {
        if (resources::kAppIconPalette[i].key == key)
            return &resources::kAppIconPalette[i];
    }
    return nullptr;
}

// The ASSERT macros return from this helper only, which therefore has to be void; the calling test
// goes on.
void ExpectAWholePicture(const char* const* rows, int size)
{
    // An eighth on each side: 4 pixels of 32, 6 of 48.
    const int margin = size / 8;
    int transparent = 0;
    int innerOpaque = 0;
    for (int y = 0; y < size; ++y) {
        const char* row = rows[y];
        ASSERT_NE(row, nullptr) << "row " << y;
        // Checked before the inner loop, which would read past the end of a shorter row.
        ASSERT_EQ(std::strlen(row), static_cast<std::size_t>(size)) << "row " << y;
        for (int x = 0; x < size; ++x) {
            const resources::IconColor* color = ColorOf(row[x]);
            ASSERT_NE(color, nullptr) << "'" << row[x] << "' at " << x << "," << y;
            transparent += color->transparent;
            const bool inner = x >= margin && x < size - margin && y >= margin && y < size - margin;
            innerOpaque += inner && !color->transparent;
        }
    }
    EXPECT_GT(transparent, 0);
    // The inner square has 24 * 24 = 576 pixels for the small picture, so more than 288 must be
    // opaque; for the large one 36 * 36 = 1296, so more than 648.
    const int inner = (size - 2 * margin) * (size - 2 * margin);
    EXPECT_GT(innerOpaque, inner / 2);
}

TEST(AppIcon, IsAWholePictureInItsPalette)
{
    ExpectAWholePicture(resources::kAppIconRows, resources::kAppIconSize);
}

TEST(AppIcon, TheFortyEightPixelPictureIsOneOfItsOwnInTheSamePalette)
{
    ExpectAWholePicture(resources::kAppIcon48Rows, resources::kAppIcon48Size);
    // Not the 32-pixel picture scaled by 1.5: its outline is one pixel wide.
    EXPECT_EQ(resources::kAppIcon48Rows[1][1], 'K');
    // Scaling would fail here: index 2 would read 2 * 32 / 48 = 1, the outline's 'K'.
    EXPECT_EQ(resources::kAppIcon48Rows[2][2], 'W');
    EXPECT_EQ(resources::kAppIcon48Rows[2][1], 'K');
}

TEST(AppIcon, EachSizeComesWholePixelsFromThePictureThatDividesIt)
{
    struct Case {
        int size;
        bool from48;
        const char* const* rows;
        int step; // source pixels a pixel (negative: pixels a source pixel)
    };
    for (const Case c : {Case {16, false, resources::kAppIconRows, 2}, Case {24, true, resources::kAppIcon48Rows, 2},
                         Case {32, false, resources::kAppIconRows, 1}, Case {48, true, resources::kAppIcon48Rows, 1},
                         Case {256, false, resources::kAppIconRows, -8}}) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(resources::DrawnFrom48(c.size), c.from48);
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x) {
                // With step 2, x = 15 reads column 30; with step -8, x = 255 reads 255 / 8 = 31.
                // Stating the mapping apart from the code's own formula keeps the check
                // independent.
                const int sx = c.step > 0 ? x * c.step : x / -c.step;
                const int sy = c.step > 0 ? y * c.step : y / -c.step;
                ASSERT_EQ(resources::AppIconPixel(x, y, c.size).key, c.rows[sy][sx]) << x << "," << y;
            }
    }
}

} // namespace
