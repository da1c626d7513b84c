// The window system on a screen of a higher whole-number scale: every
// window drawn at 96 DPI as before, each frame pixel shown as an s-by-s
// block, and places, clicks and drags in the screen's own pixels.
#include <stdlib.h>

#include <gtest/gtest.h>

#include "app/popup_menu.h"
#include "app/program_entry.h"
#include "app/window_mode.h"
#include "platform/linux/window/screen_scale.h"
#include "platform/linux/window/window_objects.h"
#include "records/menu_commands.h"
#include "tests/support/window_mode.h"
#include "ui/help_window.h"

namespace {

using platform::headless::Picture;

// Checks how the scale of a screen is chosen, and that windows on a scaled headless screen look
// and react as they do at 96 DPI. The plain tests call the scale functions directly, from DPI and
// environment text to the order in which the sources win. The HiDpiTest cases enlarge the screen
// by their parameter, start the window, compare pictures block by block and send the mouse in
// screen pixels. The last test sets ODELIX_SCALE before each start and expects it to beat the
// screen's own scale when it is valid.
TEST(ScreenScale, IsTheNearestWholeNumberToTheDpiOver96AndAtLeastOne)
{
    EXPECT_EQ(platform::WholeScale(96), 1);
    EXPECT_EQ(platform::WholeScale(120), 1);
    // 143.9 / 96 is just under 1.5 and stays at 1; the next line is exactly 1.5.
    EXPECT_EQ(platform::WholeScale(143.9), 1);
    EXPECT_EQ(platform::WholeScale(144), 2) << "1.5 rounds up";
    EXPECT_EQ(platform::WholeScale(168), 2);
    EXPECT_EQ(platform::WholeScale(192), 2);
    // 240 / 96 is 2.5: a half goes up to 3, not to the even neighbour 2.
    EXPECT_EQ(platform::WholeScale(240), 3);
    EXPECT_EQ(platform::WholeScale(288), 3);
    EXPECT_EQ(platform::WholeScale(384), 4);
    EXPECT_EQ(platform::WholeScale(72), 1);
    EXPECT_EQ(platform::WholeScale(0), 1);
    EXPECT_EQ(platform::WholeScale(-192), 1);
    // 100000 / 96 is over 1000, so this result can only come from the upper limit.
    EXPECT_EQ(platform::WholeScale(100000), platform::kMostScreenScale);
}

TEST(ScreenScale, OdelixScaleNamesOneToFourAndNothingElse)
{
    EXPECT_EQ(platform::AskedScale("1"), 1);
    EXPECT_EQ(platform::AskedScale("2"), 2);
    EXPECT_EQ(platform::AskedScale(" 3 "), 3);
    EXPECT_EQ(platform::AskedScale("4"), 4);
    // 0 means that no usable scale was asked for. "2.5" and "12" begin with a valid digit, so the
    // whole text has to match, not just its start.
    for (const char* none : {"", "0", "5", "-2", "2.5", "two", "12"})
        EXPECT_EQ(platform::AskedScale(none), 0) << '"' << none << '"';
    EXPECT_EQ(platform::AskedScale(nullptr), 0);
}

TEST(ScreenScale, XftDpiIsReadFromTheResourcesAndGdkScaleIsAWholeNumber)
{
    EXPECT_EQ(platform::XftDpi("Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n"), 192);
    EXPECT_EQ(platform::XftDpi("Xft.dpi: 144.5"), 144.5);
    EXPECT_EQ(platform::XftDpi("*background:\tgrey\n"), 0);
    EXPECT_EQ(platform::XftDpi("Xft.dpi:\tmany\n"), 0);
    // "XXft.dpi:" holds "Xft.dpi:" from its second letter on; a plain substring search would
    // return 192 here.
    EXPECT_EQ(platform::XftDpi("XXft.dpi:\t192\n"), 0);
    EXPECT_EQ(platform::XftDpi(""), 0);
    EXPECT_EQ(platform::GdkScale("2"), 2);
    EXPECT_EQ(platform::GdkScale("0"), 0);
    EXPECT_EQ(platform::GdkScale("x"), 0);
    EXPECT_EQ(platform::GdkScale(nullptr), 0);
}

TEST(ScreenScale, XftDpiWinsOverGdkScaleWhichWinsOverNothing)
{
    struct Case {
        double xftDpi;
        const char* gdkScale;
        int scale;
    };
    // A DPI of 0 stands for no Xft.dpi. 96 is a real answer, so {96, "2"} gives 1 and does not
    // fall through to GDK_SCALE.
    for (const Case& c : {Case {192, "3", 2}, Case {96, "2", 1}, Case {288, "1", 3}, Case {192, nullptr, 2},
                          Case {0, "3", 3}, Case {0, "x", 1}, Case {0, nullptr, 1}})
        EXPECT_EQ(platform::DisplayScale(c.xftDpi, c.gdkScale), c.scale)
            << "Xft.dpi " << c.xftDpi << ", GDK_SCALE " << (c.gdkScale ? c.gdkScale : "unset");
}

// Every pixel of `scaled` is the pixel of `plain` whose block holds it.
int PixelsOffTheirBlock(const Picture& plain, const Picture& scaled, int scale)
{
    // -1 keeps a wrong size apart from a count of wrong pixels, and the early return keeps the
    // loop below inside both pictures.
    if (scaled.width != plain.width * scale || scaled.height != plain.height * scale)
        return -1;
    int off = 0;
    // Integer division finds the block: at scale 3 the columns 3, 4 and 5 all compare with plain
    // column 1.
    for (int y = 0; y < scaled.height; ++y)
        for (int x = 0; x < scaled.width; ++x)
            off += scaled.At(x, y) != plain.At(x / scale, y / scale);
    return off;
}

// The picture taken back to one pixel for each block: the pixel at each
// block's top left.
Picture SampledBack(const Picture& scaled, int scale)
{
    // A size that is no multiple of the scale loses its remainder here; PixelsOffTheirBlock then
    // returns -1 for the pair.
    Picture back {scaled.width / scale, scaled.height / scale, {}};
    for (int y = 0; y < back.height; ++y)
        for (int x = 0; x < back.width; ++x)
            back.pixels.push_back(scaled.At(x * scale, y * scale));
    return back;
}

// Each test runs once per scale given at the end of the class's tests; the parameter is the scale
// of the headless screen.
class HiDpiTest : public WindowModeTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        WindowModeTest::SetUp();
        // A value left in the environment would override the screen's scale and defeat the
        // parameter.
        unsetenv("ODELIX_SCALE");
        UseScale(Scale());
    }
    void TearDown() override
    {
        WindowModeTest::TearDown();
        unsetenv("ODELIX_SCALE");
    }
    static int Scale() { return GetParam(); }
    // A screen of 1024 by 768 pixels at 96 DPI, as many times larger as its scale.
    static void UseScale(int scale) { platform::headless::Use(1024 * scale, 768 * scale, scale); }

    // The main window's face at a scale, from a start of its own.
    Picture FaceAt(int scale)
    {
        // The start uses an AppState of its own, so the fixture's `state` is untouched; the screen
        // goes back to the test's scale before returning.
        UseScale(scale);
        AppState other;
        ReadSystemVersion(other);
        EXPECT_TRUE(StartWindowMode(other));
        MSG message {};
        // PeekMessage does not wait, so the loop handles what is queued and ends when the queue is
        // empty.
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&message);
        // The picture has to be taken while the window still exists, before ShutDown.
        Picture face = platform::headless::Shown(other.mainWindow);
        ShutDown(other);
        UseScale(Scale());
        return face;
    }

    // The middle of the screen block of a client point of the main window.
    POINT ScaledOnScreen(int clientX, int clientY) const
    {
        RECT place {};
        GetWindowRect(state.mainWindow, &place);
        const int s = Scale();
        // The 1 steps over the window's edge, one pixel at 96 DPI, and s / 2 goes to the middle of
        // the block. For a window at 41,51 and scale 2, client 150,80 becomes 41 + 2 * 151 + 1 =
        // 344 and 51 + 2 * 81 + 1 = 214.
        return POINT {place.left + s * (1 + clientX) + s / 2, place.top + s * (1 + clientY) + s / 2};
    }
};

TEST_P(HiDpiTest, TheFaceIsTheOneOfNinetySixDpiEachPixelABlock)
{
    WriteProfile("[Tunari Odelix]\nl=1\n");
    const Picture plain = FaceAt(1);
    ASSERT_EQ(plain.width, 310);
    ASSERT_EQ(plain.height, 130);
    const Picture scaled = FaceAt(Scale());
    EXPECT_EQ(scaled.width, 310 * Scale());
    EXPECT_EQ(scaled.height, 130 * Scale());
    EXPECT_EQ(PixelsOffTheirBlock(plain, scaled, Scale()), 0);
    EXPECT_EQ(SampledBack(scaled, Scale()).pixels, plain.pixels);
}

TEST_P(HiDpiTest, TheWindowStandsAtTheStoredPlaceInScreenPixelsAndADragThereIsStoredSo)
{
    WriteProfile("[Tunari Odelix]\nx=41\ny=51\n");
    Start();
    int x = 0;
    int y = 0;
    ASSERT_TRUE(platform::headless::ShownAt(state.mainWindow, x, y));
    // The stored place is already in screen pixels and is not multiplied: it stays 41 at scale 2,
    // not 82.
    EXPECT_EQ(x, 41);
    EXPECT_EQ(y, 51);
    RECT place {};
    ASSERT_TRUE(GetWindowRect(state.mainWindow, &place));
    EXPECT_EQ(place.right - place.left, 310 * Scale());
    EXPECT_EQ(place.bottom - place.top, 130 * Scale());
    const platform::headless::HeadlessSurface* surface = platform::headless::FindSurface(state.mainWindow->surface);
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->width, 310 * Scale());
    EXPECT_EQ(surface->height, 130 * Scale());

    // A drag by 201, 119 screen pixels moves the window by as many.
    const POINT from = ScaledOnScreen(150, 80);
    // 201 and 119 are odd, so at scale 2 a move rounded to whole blocks would miss the expected
    // place: 41 + 201 = 242 and 51 + 119 = 170.
    platform::headless::Drag(from.x, from.y, from.x + 201, from.y + 119);
    Pump();
    ASSERT_TRUE(platform::headless::ShownAt(state.mainWindow, x, y));
    EXPECT_EQ(x, 242);
    EXPECT_EQ(y, 170);
    PostMessage(state.mainWindow, WM_CLOSE, 0, 0);
    RunToExit();
    EXPECT_EQ(ProfileText(), "[Tunari Odelix]\nx=242\ny=170\nh=-1\ne=0\nl=0\n");
}

TEST_P(HiDpiTest, AClickAtTheScaledPointHitsWhatItHitsAtNinetySixDpi)
{
    Start();
    // Beside the close button (client 295,2, 12 by 12): nothing.
    for (const POINT client : {POINT {293, 8}, POINT {301, 16}}) {
        // 293 lies left of the button's first column 295, and 16 lies below its last row, 2 + 12 -
        // 1 = 13.
        const POINT p = ScaledOnScreen(client.x, client.y);
        platform::headless::Click(p.x, p.y);
        Pump();
        EXPECT_FALSE(state.exitRequested) << client.x << "," << client.y;
    }
    // On the last pixel inside its border, in the last screen pixel of
    // that pixel's block: the window ends.
    const POINT p = ScaledOnScreen(305, 12);
    // The button's last column is 306 and its last row 13, so 305,12 is the last pixel inside a
    // border of one. ScaledOnScreen already added s / 2; with (s - 1) / 2 more the offset in the
    // block is s - 1, which is 1 at scale 2 and 2 at scale 3.
    platform::headless::Click(p.x + (Scale() - 1) / 2, p.y + (Scale() - 1) / 2);
    Pump();
    EXPECT_TRUE(state.exitRequested);
}

TEST_P(HiDpiTest, TheMenuOpensAtThePointerAndItsItemsAreHitWhereTheyAreShown)
{
    Start();
    const POINT at = ScaledOnScreen(150, 60);
    platform::headless::Click(at.x, at.y, true);
    HWND menu = nullptr;
    Picture shown;
    // The menu is shown while Pump runs below, so its item has to be chosen from this hook, not
    // after Pump returns.
    platform::headless::OnPresent([&](HWND window, const Picture& picture) {
        if (window == state.mainWindow)
            return;
        menu = window;
        shown = picture;
        // Always on top, the second item, at its scaled place.
        const RECT item = platform::headless::MenuItemOnScreen(state.popupMenu, 1, at.x, at.y);
        const POINT p {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
        platform::headless::MoveMouse(p.x, p.y);
        platform::headless::Click(p.x, p.y);
        platform::headless::OnPresent(nullptr);
    });
    Pump();
    // Needed when no menu was shown: the hook refers to locals of this test and must not outlive
    // them.
    platform::headless::OnPresent(nullptr);
    ASSERT_TRUE(menu);
    EXPECT_EQ(shown.width % Scale(), 0);
    EXPECT_EQ(shown.height % Scale(), 0);
    // The flag is the reverse of the menu item's name: false means the window stays on top.
    EXPECT_FALSE(state.notOnTop) << "Always on top was chosen";
    EXPECT_TRUE(platform::headless::IsTopmost(state.mainWindow));
}

TEST_P(HiDpiTest, TheHelpWindowIsCentredOnTheScreenByItsScaledSize)
{
    Start();
    OpenHelpWindow(state);
    Pump();
    RECT place {};
    ASSERT_TRUE(GetWindowRect(state.helpWindow, &place));
    EXPECT_EQ(place.right - place.left, kHelpWidth * Scale());
    EXPECT_EQ(place.bottom - place.top, kHelpHeight * Scale());
    // The centring is done in 96 DPI pixels and then scaled, so the half pixel of an odd
    // difference is dropped before the multiplication.
    EXPECT_EQ(place.left, (1024 - kHelpWidth) / 2 * Scale());
    EXPECT_EQ(place.top, (768 - kHelpHeight) / 2 * Scale());
    const Picture help = platform::headless::Shown(state.helpWindow);
    EXPECT_EQ(help.width, kHelpWidth * Scale());
    // With no picture at scale 1 to compare, the window is checked against its own samples: 0
    // means that each block has a single colour.
    EXPECT_EQ(PixelsOffTheirBlock(SampledBack(help, Scale()), help, Scale()), 0);
}

TEST_P(HiDpiTest, AMessageBoxIsCentredOverItsOwnerEachPixelABlock)
{
    Start();
    Picture box;
    RECT place {};
    platform::headless::OnPresent([&](HWND window, const Picture& picture) {
        if (window == state.mainWindow)
            return;
        // `box` is empty only at the first picture, so Return is pressed once. MessageBox does not
        // return until it is answered, which is why the key comes from the hook.
        if (box.pixels.empty())
            platform::headless::PressKey(VK_RETURN);
        box = picture;
        // The place is read here because the box is gone once MessageBox has returned.
        GetWindowRect(window, &place);
    });
    MessageBox(state.mainWindow, "Two files were refused.", "Tunari Odelix", MB_OK);
    platform::headless::OnPresent(nullptr);
    ASSERT_FALSE(box.pixels.empty());
    EXPECT_EQ(place.right - place.left, box.width);
    EXPECT_EQ(box.width % Scale(), 0);
    EXPECT_EQ(PixelsOffTheirBlock(SampledBack(box, Scale()), box, Scale()), 0);
    RECT owner {};
    GetWindowRect(state.mainWindow, &owner);
    // Halving odd sizes can move a middle a little, so a difference of up to one block is
    // accepted.
    EXPECT_NEAR((place.left + place.right) / 2, (owner.left + owner.right) / 2, Scale());
    EXPECT_NEAR((place.top + place.bottom) / 2, (owner.top + owner.bottom) / 2, Scale());
}

TEST_P(HiDpiTest, TheDesktopGetsTheIconAtSixteenThirtyTwoAndFortyEight)
{
    Start();
    const platform::headless::HeadlessSurface* surface = platform::headless::FindSurface(state.mainWindow->surface);
    ASSERT_TRUE(surface);
    ASSERT_EQ(surface->icon.size(), 3u);
    constexpr int kSizes[] = {16, 32, 48};
    for (std::size_t i = 0; i < 3; ++i) {
        const int size = kSizes[i];
        // The icon sizes do not grow with the screen's scale; the same three are expected at 2 and
        // at 3.
        EXPECT_EQ(surface->icon[i].size, size);
        EXPECT_EQ(surface->icon[i].pixels.size(), std::size_t(size * size));
    }
}

// One even and one odd scale, because the middle of a block is rounded differently for each; the
// names end in x2 and x3.
INSTANTIATE_TEST_SUITE_P(Scales, HiDpiTest, ::testing::Values(2, 3),
                         [](const auto& scale) { return "x" + std::to_string(scale.param); });

class ScaleOverrideTest : public WindowModeTest {
protected:
    void TearDown() override
    {
        WindowModeTest::TearDown();
        // Without this the last case's value would reach tests that run later in the same process.
        unsetenv("ODELIX_SCALE");
    }
};

TEST_F(ScaleOverrideTest, OdelixScaleOverridesTheScreensScaleAndIsIgnoredOutsideOneToFour)
{
    struct Case {
        const char* asked;
        int screenScale;
        int shown;
    };
    // "9" and the empty text are not valid scales, so the screen's own 2 and 3 stay in force.
    for (const Case c : {Case {"3", 1, 3}, Case {"1", 2, 1}, Case {"4", 2, 4}, Case {"9", 2, 2}, Case {"", 3, 3}}) {
        SCOPED_TRACE(c.asked);
        setenv("ODELIX_SCALE", c.asked, 1);
        // 4096 by 3072 is 1024 by 768 four times over, room enough for the largest scale asked
        // for.
        platform::headless::Use(4096, 3072, c.screenScale);
        state = AppState {};
        Start();
        RECT place {};
        ASSERT_TRUE(GetWindowRect(state.mainWindow, &place));
        EXPECT_EQ(place.right - place.left, 310 * c.shown);
        EXPECT_EQ(platform::headless::Shown(state.mainWindow).width, 310 * c.shown);
        ShutDown(state);
        // This case has shut its window down itself; the fixture's flag must say so before the
        // next Start or TearDown.
        started = false;
    }
}

} // namespace
