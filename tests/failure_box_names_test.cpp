// The window's failure box names each file on one line of its own, its
// control characters shown as escapes, whatever the name holds.
#include <map>

#include <gtest/gtest.h>

#include "app/drop_batch.h"
#include "tests/support/smf.h"
#include "tests/support/window_mode.h"

using platform::StockFontKind;
using namespace smf;

namespace {

class FailureBoxNamesTest : public WindowModeTest {
protected:
    void SetUp() override
    {
        WindowModeTest::SetUp();
        platform::headless::OnPresent([this](HWND window, const Picture& picture) {
            if (window == state.mainWindow)
                return;
            const bool first = boxes.find(window) == boxes.end();
            boxes[window] = picture;
            if (first)
                platform::headless::PressKey(VK_RETURN);
        });
    }

    void TearDown() override
    {
        platform::headless::OnPresent(nullptr);
        WindowModeTest::TearDown();
    }

    // The last picture of each box, by its window.
    std::map<HWND, Picture> boxes;
};

// The bands of rows with black ink between the box's caption and its button.
int TextBands(const Picture& box)
{
    int bands = 0;
    bool inBand = false;
    for (int y = 22; y < box.height - 40; ++y) {
        bool ink = false;
        for (int x = 4; x < box.width - 4 && !ink; ++x)
            ink = box.At(x, y) == kPixelBlack;
        if (ink && !inBand)
            ++bands;
        inBand = ink;
    }
    return bands;
}

TEST_F(FailureBoxNamesTest, ANameWithLineEndsAndEscapesStaysOnItsOneLine)
{
    WriteProfile("[Tunari Odelix]\nl=1\n");
    Start();
    const std::string forged = "a\x1B[2J\r\nAll 3 files were converted.\r.mid";
    WriteBytes(files / forged, Join({Header(0, 1), TrackDeclared(40, Marker())}));
    platform::headless::DropFiles(state.mainWindow, {files / forged, files / "gone.mid"});
    Pump();
    EXPECT_EQ(state.failedCount, 2);
    ASSERT_EQ(boxes.size(), 1u);
    const Picture& box = boxes.begin()->second;
    EXPECT_EQ(TextBands(box), 3) << "the count, then one line for each file";
    const std::string line =
        "a\\x1B[2J\\r\\nAll 3 files were converted.\\r.mid: damaged at byte 35 (the file ends "
        "inside track 1)";
    const int lineHeight = platform::StockFontFace(StockFontKind::AnsiVariable)->Metrics().height;
    EXPECT_EQ(
        TextMismatches(box, 14, 32 + 2 * lineHeight, line, StockFontKind::AnsiVariable, kPixelBlack, kPixelLightGrey),
        0);
}

} // namespace
