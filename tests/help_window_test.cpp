// The help window: what it shows in either language, where it opens, its
// title across a language switch, its place on top, and closing and
// dragging it.
#include <array>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/window_mode.h"
#include "ui/help_window.h"
#include "ui/language.h"
#include "ui/text_table.h"

using platform::StockFontKind;

namespace {

// Opens the real help window on the headless display and judges it by its pixels, its title and
// its place. The tests share one fixture, which holds the program's state and turns client
// coordinates into those of the picture or the screen. A test first writes the profile or sets the
// screen size if it needs to, then starts the program, opens the window and looks. Messages have
// to be pumped after an action before its effect is checked.
constexpr int kLineCount = 19;
// A hex escape takes every hex digit that follows it. This one ends only because r is not such a
// digit, so a letter from a to f after the escape would need a split literal.
const std::string kGermanTitle = "Tunari Odelix f\xFCr Windows 9x";
const std::string kEnglishTitle = "Tunari Odelix for Windows 9x";

// The fixture counts positions in client coordinates, as the drawing does. The window has a border
// one pixel wide, so client (0, 0) is pixel (1, 1) of the picture, and the 400 by 340 window
// leaves a client area of 398 by 338.
class HelpWindowTest : public WindowModeTest {
protected:
    void TearDown() override
    {
        // A test may have closed the window itself or failed before opening it, so the flag is
        // asked first. The help window goes before the base class takes down the rest.
        if (state.helpWindowOpen)
            CloseHelpWindow(state);
        WindowModeTest::TearDown();
    }

    // Also serves to open the window again after a close. A failed ASSERT leaves only this helper,
    // and the calling test runs on.
    void OpenHelp()
    {
        OpenHelpWindow(state);
        Pump();
        ASSERT_TRUE(state.helpWindowOpen);
        ASSERT_TRUE(IsWindow(state.helpWindow));
    }

    Picture Help() const { return platform::headless::Shown(state.helpWindow); }
    // Takes a fresh picture on each call, so it shows the window as it is now, not as it was at an
    // earlier Help().
    std::uint32_t HelpPixel(int x, int y) const { return Help().At(x + 1, y + 1); }

    // Adds the window's place at the time of the call, so the point must be worked out again once
    // the window has moved or been reopened.
    POINT HelpOnScreen(int clientX, int clientY) const
    {
        RECT place {};
        GetWindowRect(state.helpWindow, &place);
        return POINT {place.left + 1 + clientX, place.top + 1 + clientY};
    }

    std::string Title() const
    {
        // The array starts zeroed and is larger than either title, so the text read back always
        // ends in a zero.
        std::array<char, 256> text {};
        GetWindowText(state.helpWindow, text.data(), static_cast<int>(text.size()));
        return text.data();
    }

    // The heading and the 19 lines of `language`, whatever the state's
    // language is now.
    void ExpectHelpText(std::uint8_t language) const
    {
        // One picture serves all the comparisons below, so they judge the same moment.
        const Picture help = Help();
        const auto& table = state.textTable;
        const std::string& heading = table[std::size_t(TextRow::HelpTitle)][language];
        EXPECT_EQ(TextMismatches(help, CentredX(heading, StockFontKind::System, kHelpWidth), 12, heading,
                                 StockFontKind::System, kPixelBlack, kPixelLightGrey),
                  0)
            << heading;
        for (int i = 0; i < kLineCount; ++i) {
            // Relies on the rows of the help lines following one another in the table: i = 18
            // gives HelpLine19.
            const std::string& line = table[std::size_t(TextRow::HelpLine1) + std::size_t(i)][language];
            // Lines are 14 pixels apart: the first starts at 48, the last at 48 + 14 * 18 = 300
            // and ends with row 313.
            const int y = 48 + 14 * i;
            // An empty line has no glyphs to compare, so its whole strip inside the panel must be
            // blank. That catches text left over from the other language.
            if (line.empty()) {
                for (int py = y; py < y + 14; ++py)
                    for (int px = 12; px < 388; ++px)
                        ASSERT_EQ(help.At(px + 1, py + 1), kPixelWhite) << "line " << i << " at " << px << "," << py;
                continue;
            }
            EXPECT_EQ(TextMismatches(help, 30, y, line, StockFontKind::AnsiVariable, kPixelBlack, kPixelWhite), 0)
                << "line " << i << ": " << line;
        }
    }
};

struct LanguageCase {
    const char* profile;
    std::uint8_t language;
    const char* secondLine;
    const char* lastLine;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages; without it
// the struct would be printed as raw bytes.
void PrintTo(const LanguageCase& c, std::ostream* out)
{
    *out << (c.language == kGerman ? "German" : "English");
}

// The fixture already brings in the test base class, so only the parameter interface is added
// here; TestWithParam would bring in that base a second time.
class HelpFaceTest : public HelpWindowTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(HelpFaceTest, ShowsIconHeadingPanelAndTheNineteenLines)
{
    WriteProfile(std::string("[Tunari Odelix]\n") + GetParam().profile);
    Start();
    OpenHelp();
    const Picture help = Help();
    // Every position below assumes this size, so a wrong size ends the test instead of causing a
    // run of misleading failures.
    ASSERT_EQ(help.width, 400);
    ASSERT_EQ(help.height, 340);
    // The one-pixel border and the grey background, up to the client's
    // last row and column: the outer run lies outside it.
    for (const auto& [x, y] : {std::pair {0, 0}, {399, 339}, {0, 200}, {399, 200}, {200, 0}, {200, 339}})
        EXPECT_EQ(help.At(x, y), kPixelBlack) << x << "," << y;
    for (const auto& [x, y] : {std::pair {5, 60}, {392, 60}, {200, 35}, {200, 333}, {397, 200}, {200, 337}, {0, 337}})
        EXPECT_EQ(HelpPixel(x, y), kPixelLightGrey) << x << "," << y;
    // The panel from (10, 40) to (389, 329).
    for (const auto& [x, y] : {std::pair {10, 40},
                               {389, 40},
                               {10, 329},
                               {389, 329},
                               {200, 40},
                               {200, 329},
                               {10, 200},
                               {389, 200},
                               {11, 329}})
        EXPECT_EQ(HelpPixel(x, y), kPixelBlack) << x << "," << y;
    // A grey line runs just inside the black frame along the top and left only. On the right and
    // bottom the white reaches the frame, which is why (388, 328) is white below while (11, 328)
    // is grey here.
    for (const auto& [x, y] : {std::pair {11, 41}, {11, 328}, {388, 41}, {200, 41}, {11, 200}})
        EXPECT_EQ(HelpPixel(x, y), kPixelGrey) << x << "," << y;
    for (const auto& [x, y] : {std::pair {12, 42}, {388, 328}, {388, 42}, {12, 328}, {388, 200}})
        EXPECT_EQ(HelpPixel(x, y), kPixelWhite) << x << "," << y;
    // The icon with its top left corner at (11, 5).
    int iconPixels = 0;
    // The icon's square is 32 by 32, or 1024 pixels. More than 300 must differ from the
    // background, which proves an icon is drawn without fixing its picture; the three points after
    // it show that nothing spills over the left, right and top edges.
    for (int y = 5; y < 37; ++y)
        for (int x = 11; x < 43; ++x)
            iconPixels += HelpPixel(x, y) != kPixelLightGrey;
    EXPECT_GT(iconPixels, 300);
    EXPECT_EQ(HelpPixel(10, 20), kPixelLightGrey);
    EXPECT_EQ(HelpPixel(43, 20), kPixelLightGrey);
    EXPECT_EQ(HelpPixel(20, 4), kPixelLightGrey);
    // The close button at (385, 2), 12 by 12, with its border.
    EXPECT_EQ(HelpPixel(385, 2), kPixelBlack);
    // The far corner of the button: 385 + 12 - 1 = 396 and 2 + 12 - 1 = 13.
    EXPECT_EQ(HelpPixel(396, 13), kPixelBlack);
    EXPECT_EQ(HelpPixel(390, 7), kPixelLightGrey);
    EXPECT_EQ(HelpPixel(384, 7), kPixelLightGrey);

    const auto& table = state.textTable;
    const std::uint8_t language = GetParam().language;
    // ExpectHelpText compares the drawing with the same table the program holds, so a wrong table
    // would pass there. These literals tie the table itself to known text.
    EXPECT_EQ(table[std::size_t(TextRow::HelpLine1) + 1][language], GetParam().secondLine);
    EXPECT_EQ(table[std::size_t(TextRow::HelpLine19)][language], GetParam().lastLine);
    ExpectHelpText(language);
    // Nothing follows the last line: the copyright rows are not drawn.
    for (int y = 314; y < 329; ++y)
        for (int x = 12; x < 388; ++x)
            ASSERT_EQ(HelpPixel(x, y), kPixelWhite) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Languages, HelpFaceTest,
    ::testing::Values(
        LanguageCase {"", kGerman, "Einige \xE4ltere Sequenzer reagieren allergisch auf das Lyric-Meta-Event.",
                      "support@tunari.de. Hotline-Service ist nicht vorgesehen!"},
        LanguageCase {"l=1\n", kEnglish, "Certain older sequencer models may react negatively to our lyric meta", ""}),
    [](const auto& testCase) { return testCase.param.language == kGerman ? "German" : "English"; });

// The second pair is the expected top left corner: half of what the screen has over 400 by 340.
// For 1024 by 768 that is 624 / 2 = 312 and 428 / 2 = 214; a screen smaller than the window gives
// negative places.
struct ScreenCase {
    int width, height;
    int x, y;
};

void PrintTo(const ScreenCase& c, std::ostream* out)
{
    *out << c.width << "x" << c.height << " screen";
}

class HelpPlacementTest : public HelpWindowTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(HelpPlacementTest, OpensCentredOnTheScreen)
{
    const ScreenCase screen = GetParam();
    // Sets the size before Start, so that the windows are opened on the screen under test.
    platform::headless::Use(screen.width, screen.height);
    Start();
    OpenHelp();
    RECT place {};
    ASSERT_TRUE(GetWindowRect(state.helpWindow, &place));
    EXPECT_EQ(place.left, screen.x);
    EXPECT_EQ(place.top, screen.y);
    EXPECT_EQ(place.right - place.left, 400);
    EXPECT_EQ(place.bottom - place.top, 340);
    int shownX = 0;
    int shownY = 0;
    // Asks the display as well, so the place the window reports and the place where it is shown
    // must both be right.
    ASSERT_TRUE(platform::headless::ShownAt(state.helpWindow, shownX, shownY));
    EXPECT_EQ(shownX, screen.x);
    EXPECT_EQ(shownY, screen.y);
}

// Halves of odd negative differences are cut toward zero.
INSTANTIATE_TEST_SUITE_P(Screens, HelpPlacementTest,
                         ::testing::Values(ScreenCase {1024, 768, 312, 214}, ScreenCase {300, 200, -50, -70},
                                           ScreenCase {301, 199, -49, -70}, ScreenCase {401, 341, 0, 0}),
                         [](const auto& testCase) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the text from PrintTo, with its space, would not do.
                             return std::to_string(testCase.param.width) + "x" + std::to_string(testCase.param.height);
                         });

TEST_F(HelpWindowTest, TheTitleFollowsTheLanguageOnlyWhenOpenedAgain)
{
    Start();
    OpenHelp();
    const HWND help = state.helpWindow;
    EXPECT_EQ(Title(), kGermanTitle);
    const Picture german = Help();

    // Changes only the state's language as far as the help window goes: title and pixels must both
    // stay as they were.
    SetLanguage(state, kEnglish);
    Pump();
    EXPECT_EQ(Title(), kGermanTitle);
    EXPECT_EQ(Help().pixels, german.pixels) << "a language switch does not repaint the help window";

    // A forced repaint draws the text in the language current at that moment, while the title
    // stays German: the two are refreshed by different events.
    InvalidateRect(state.helpWindow, nullptr, TRUE);
    Pump();
    ExpectHelpText(kEnglish);
    EXPECT_EQ(Title(), kGermanTitle);

    OpenHelpWindow(state);
    Pump();
    EXPECT_EQ(state.helpWindow, help) << "opening again keeps the one window";
    EXPECT_TRUE(IsWindow(help));
    EXPECT_TRUE(state.helpWindowOpen);
    EXPECT_EQ(Title(), kEnglishTitle);
    ExpectHelpText(kEnglish);
}

struct TopmostCase {
    const char* profile;
    bool topmost;
};

void PrintTo(const TopmostCase& c, std::ostream* out)
{
    *out << (c.topmost ? "on top" : "not on top");
}

class HelpTopmostTest : public HelpWindowTest, public ::testing::WithParamInterface<TopmostCase> {};

TEST_P(HelpTopmostTest, StaysOnTopAsTheOptionSaysAndFollowsItWhenOpenedAgain)
{
    WriteProfile(std::string("[Tunari Odelix]\n") + GetParam().profile);
    Start();
    OpenHelp();
    EXPECT_EQ(platform::headless::IsTopmost(state.helpWindow), GetParam().topmost);

    // Turns the option to its opposite. The flag is a negative one, so a window that is on top
    // gets kFlagOn to lose its place there.
    state.notOnTop = GetParam().topmost ? kFlagOn : kFlagOff;
    OpenHelpWindow(state);
    Pump();
    EXPECT_EQ(platform::headless::IsTopmost(state.helpWindow), !GetParam().topmost);
}

INSTANTIATE_TEST_SUITE_P(Options, HelpTopmostTest,
                         ::testing::Values(TopmostCase {"h=0\n", true}, TopmostCase {"", false}),
                         [](const auto& testCase) { return testCase.param.topmost ? "OnTop" : "NotOnTop"; });

TEST_F(HelpWindowTest, TheCloseButtonAndACloseRequestCloseItAndItOpensAgain)
{
    Start();
    const auto closeButton = [this] {
        // The middle of the 12 by 12 button, worked out at each click because the window is a new
        // one in each round.
        const POINT button = HelpOnScreen(385 + 6, 2 + 6);
        platform::headless::Click(button.x, button.y);
    };
    const auto closeRequest = [this] { PostMessage(state.helpWindow, WM_CLOSE, 0, 0); };
    for (const auto& [how, close] :
         {std::pair<const char*, std::function<void()>> {"button", closeButton}, {"WM_CLOSE", closeRequest}}) {
        SCOPED_TRACE(how);
        OpenHelp();
        // Kept before closing, because the state's handle is cleared and the old one is still
        // needed to show that the window is gone.
        const HWND help = state.helpWindow;
        close();
        Pump();
        EXPECT_FALSE(state.helpWindowOpen);
        EXPECT_EQ(state.helpWindow, nullptr);
        EXPECT_FALSE(IsWindow(help));
        EXPECT_FALSE(platform::headless::IsShown(help));
        // The main window and the program go on.
        EXPECT_FALSE(state.exitRequested);
        EXPECT_TRUE(IsWindow(state.mainWindow));
    }
    OpenHelp();
    EXPECT_EQ(Title(), kGermanTitle);
    ExpectHelpText(kGerman);
}

TEST_F(HelpWindowTest, DraggingThePanelMovesTheWindowByTheDrag)
{
    Start();
    OpenHelp();
    RECT mainBefore {};
    GetWindowRect(state.mainWindow, &mainBefore);
    // A point inside the panel, away from the close button. With the window at (312, 214) it is
    // (513, 415) on the screen, and the drag ends at (550, 394).
    const POINT from = HelpOnScreen(200, 200);
    platform::headless::Drag(from.x, from.y, from.x + 37, from.y - 21);
    Pump();
    RECT place {};
    ASSERT_TRUE(GetWindowRect(state.helpWindow, &place));
    // The window starts centred on a 1024 by 768 screen and must move by exactly the drag, to
    // (349, 193), while the main window stays put.
    EXPECT_EQ(place.left, 312 + 37);
    EXPECT_EQ(place.top, 214 - 21);
    EXPECT_TRUE(state.helpWindowOpen);
    RECT mainAfter {};
    GetWindowRect(state.mainWindow, &mainAfter);
    EXPECT_EQ(mainAfter.left, mainBefore.left);
    EXPECT_EQ(mainAfter.top, mainBefore.top);
}

} // namespace
