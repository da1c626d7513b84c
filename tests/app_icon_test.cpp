// The program's icon picture.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "resources/app_icon.h"

namespace {

const resources::IconColor* ColorOf(char key)
{
    for (int i = 0; i < resources::kAppIconPaletteSize; ++i) {
        if (resources::kAppIconPalette[i].key == key)
            return &resources::kAppIconPalette[i];
    }
    return nullptr;
}

TEST(AppIcon, IsAWholePictureInItsPalette)
{
    constexpr int size = resources::kAppIconSize;
    constexpr int margin = 4;
    int transparent = 0;
    int innerOpaque = 0;
    for (int y = 0; y < size; ++y) {
        const char* row = resources::kAppIconRows[y];
        ASSERT_NE(row, nullptr) << "row " << y;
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
    constexpr int inner = (size - 2 * margin) * (size - 2 * margin);
    EXPECT_GT(innerOpaque, inner / 2);
}

} // namespace
