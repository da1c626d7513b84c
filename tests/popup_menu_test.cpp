// The pop-up menu: its items in both languages and modes, how it looks,
// and every command chosen with the mouse and with the keys.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/popup_menu.h"
#include "app/window_mode.h"
#include "tests/support/smf.h"
#include "tests/support/window_mode.h"
#include "ui/help_window.h"
#include "ui/language.h"

using platform::StockFontKind;
using namespace smf;

namespace {

// The tests run the window mode on a headless platform, feed it mouse and key input, and check the
// outcome in the application state, the menu handles and the pictures that were presented. A hook
// set in SetUp keeps the pictures of windows other than the main and help windows, with their
// places on screen, so a menu can be examined after it has closed. OpenMenu stores the click
// point, from which the item rectangles are computed, so it comes before any click on an item.
// Input waits until Pump, RunToExit or TrackPopupMenu handles it, which is why keys are often sent
// first.
constexpr std::uint32_t kPixelNavy = 0x000080;
constexpr std::uint32_t kPixelShadow = 0x808080;
// What the menu functions return when there is no such item: -1 as an unsigned number, so every
// bit is set.
constexpr UINT kNoItem = 0xFFFFFFFF;
// Labels stand right of the check mark column, two pixels into their item.
constexpr int kLabelLeft = 17;
constexpr int kLabelTop = 2;

struct ShownMenu {
    RECT place {};
    Picture picture;
};

POINT Centre(const RECT& box)
{
    return POINT {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
}

class PopupMenuTest : public WindowModeTest {
protected:
    void SetUp() override
    {
        WindowModeTest::SetUp();
        const char* path = getenv("PATH");
        // The text is copied because the pointer from getenv refers to the environment itself,
        // which UseBrowser changes with setenv. An unset PATH is kept as an empty string.
        savedPath = path ? path : "";
        UseBrowser(true);
        // A window that is already destroyed has no rectangle to ask for, so IsWindow turns it
        // away. The main and help windows are left out so that Shown counts menu windows alone.
        platform::headless::OnPresent([this](HWND window, const Picture& picture) {
            if (window == state.mainWindow || window == state.helpWindow || !IsWindow(window))
                return;
            RECT place {};
            GetWindowRect(window, &place);
            shown[window] = ShownMenu {place, picture};
            order.push_back(window);
            every.push_back(ShownMenu {place, picture});
        });
    }

    void TearDown() override
    {
        // The hook captures this fixture, so it is taken away first: nothing presented during the
        // rest of the teardown may reach it.
        platform::headless::OnPresent(nullptr);
        WindowModeTest::TearDown();
        // PATH belongs to the whole process, and without this the next test would start with the
        // folder of this one.
        setenv("PATH", savedPath.c_str(), 1);
    }

    // A PATH whose only folder holds a URL opener, which notes its
    // arguments one a line in Opened(), or nothing.
    void UseBrowser(bool present)
    {
        const std::filesystem::path bin = files.Path() / "bin";
        std::filesystem::create_directories(bin);
        const std::filesystem::path opener = bin / "xdg-open";
        // Removed in both cases, so that UseBrowser(false) takes back the opener that SetUp put
        // there.
        std::filesystem::remove(opener);
        if (present) {
            // The script sets a PATH of its own because it may inherit the test's, whose only
            // folder has no mv. It writes to a ".part" file and renames that at the end, so
            // Opened() exists only once its text is complete and WaitForOpened cannot read half of
            // it.
            std::ofstream(opener) << "#!/bin/sh\nPATH=/usr/bin:/bin\nout='" << Opened()
                                  << "'\nprintf '%s\\n' \"$@\" > \"$out.part\" && mv \"$out.part\" \"$out\"\n";
            chmod(opener.c_str(), 0755);
        }
        // With this folder alone on the PATH, an opener installed on the machine is not found, and
        // no real browser starts.
        setenv("PATH", bin.c_str(), 1);
    }
    std::string Opened() const { return files / "opened"; }
    // What the opener was given, once it has run.
    std::string WaitForOpened() const
    {
        // The opener runs as a process of its own, so its file may come late. 500 attempts 10 ms
        // apart give it about five seconds; after that the returned text matches no expected
        // address and makes the failure readable.
        for (int attempt = 0; attempt < 500; ++attempt) {
            std::ifstream file(Opened());
            if (file) {
                std::ostringstream text;
                text << file.rdbuf();
                return text.str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "(the opener did not run)";
    }

    // Right click on the face, where the menu then opens.
    void OpenMenu(int clientX = 150, int clientY = 60)
    {
        // Kept in a member because Item and LanguageItem compute their rectangles from this point.
        at = OnScreen(clientX, clientY);
        platform::headless::Click(at.x, at.y, true);
    }
    RECT Item(int position) const
    {
        // Computed from the menu handle and the click point rather than from a window, so it still
        // answers when the menu has closed. Positions count separators too.
        return platform::headless::MenuItemOnScreen(state.popupMenu, position, at.x, at.y);
    }
    RECT LanguageItem(int position) const
    {
        // Position 2 is the language item. The submenu's corner follows from that item and the
        // click point, and the language items are then measured from the corner.
        const POINT origin = platform::headless::SubmenuOrigin(state.popupMenu, 2, at.x, at.y);
        return platform::headless::MenuItemOnScreen(state.languageMenu, position, origin.x, origin.y);
    }
    void ClickItem(const RECT& item, bool right = false)
    {
        const POINT p = Centre(item);
        platform::headless::MoveMouse(p.x, p.y);
        platform::headless::Click(p.x, p.y, right);
    }
    // Opens the menu, points at the language item and clicks a language.
    void ChooseLanguage(int position)
    {
        OpenMenu();
        // Pointing at the language item is enough to open the submenu, and it has to be open
        // before a click can land on a language. Position 0 is "Deutsch", 1 is "English".
        const POINT p = Centre(Item(2));
        platform::headless::MoveMouse(p.x, p.y);
        ClickItem(LanguageItem(position));
    }

    std::string Label(HMENU menu, int position) const
    {
        char text[64] {};
        // A separator has no text, so the zeroed buffer gives "", which is how the table of
        // expected labels writes one.
        GetMenuString(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
        return text;
    }
    bool Checked(WORD command) const
    {
        // A search by command also looks into submenus, so the language marks can be asked for
        // through the pop-up menu. Ask only for commands the menu holds: for a missing one the
        // state is kNoItem, and with every bit set that would read as checked.
        return (GetMenuState(state.popupMenu, command, MF_BYCOMMAND) & MF_CHECKED) != 0;
    }
    bool Grey(WORD command) const { return (GetMenuState(state.popupMenu, command, MF_BYCOMMAND) & MF_GRAYED) != 0; }

    // The last picture of the n-th menu window that was shown (0 the menu,
    // 1 its submenu).
    const ShownMenu* Shown(std::size_t n) const
    {
        // Windows are numbered by their first appearance in order, which has one entry for each
        // picture. The sequence A, A, B, A gives A number 0 and B number 1. The result is null
        // when fewer windows were shown, so callers check it before use.
        std::vector<HWND> windows;
        for (HWND window : order)
            if (std::find(windows.begin(), windows.end(), window) == windows.end())
                windows.push_back(window);
        return n < windows.size() ? &shown.at(windows[n]) : nullptr;
    }

    // Gives the number of pixels that differ from the text drawn in that font and colours, 0 for a
    // perfect match. The item comes in screen coordinates and is moved into the picture by the
    // menu's place: an item 3 pixels right of the menu's left edge has its text compared from 3 +
    // 17 - 1 = 19.
    static int LabelMismatches(const ShownMenu& menu, const RECT& item, const std::string& text, StockFontKind font,
                               std::uint32_t ink, std::uint32_t paper)
    {
        // TextMismatches counts from inside a one-pixel border; a menu has none.
        return TextMismatches(menu.picture, item.left - menu.place.left + kLabelLeft - 1,
                              item.top - menu.place.top + kLabelTop - 1, text, font, ink, paper);
    }

    std::string savedPath;
    // The screen point of the latest right click. The test that calls TrackPopupMenu itself sets
    // it directly.
    POINT at {};
    // Holds one entry for each window, overwritten with every new picture, so it tells how a
    // window looked last. A look that has passed, such as a highlight that moved on, is found only
    // in the list of all pictures.
    std::map<HWND, ShownMenu> shown;
    std::vector<HWND> order;
    std::vector<ShownMenu> every; // each picture of a menu window, in order
};

TEST_F(PopupMenuTest, TheMenuHoldsItsItemsInBothLanguagesWithTheMarksOfTheSettings)
{
    struct Case {
        const char* profile;
        std::vector<std::string> labels; // "" for a separator
        bool onTop, english;
        int extract; // -1: no such item
    };
    // The first row shows the defaults: German, not on top, no lyrics item. "l=1" makes the menu
    // English, "h=0" puts the window on top, and "s=1" adds the lyrics item, which is checked
    // unless "e=0" says otherwise.
    const Case cases[] = {
        {"",
         {"Hilfe && Info...", "Immer im Vordergrund", "Sprache", "", "Zur Tunari Internet Site", "", "Exit"},
         false,
         false,
         -1},
        {"l=1\nh=0\ns=1\n",
         {"Help && Info...", "Always on top", "Language", "Extract lyrics", "", "Go to the Tunari Internet Site", "",
          "Exit"},
         true,
         true,
         1},
        {"s=1\ne=0\n",
         {"Hilfe && Info...", "Immer im Vordergrund", "Sprache", "Lyrics extrahieren", "", "Zur Tunari Internet Site",
          "", "Exit"},
         false,
         false,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        WriteProfile(std::string("[Tunari Odelix]\n") + c.profile);
        // Each row starts from a fresh state, so a setting left by the row before cannot pass for
        // one read from the profile.
        state = AppState {};
        Start();
        ASSERT_EQ(GetMenuItemCount(state.popupMenu), int(c.labels.size()));
        for (std::size_t i = 0; i < c.labels.size(); ++i) {
            EXPECT_EQ(Label(state.popupMenu, int(i)), c.labels[i]);
            const bool separator = (GetMenuState(state.popupMenu, UINT(i), MF_BYPOSITION) & MF_SEPARATOR) != 0;
            EXPECT_EQ(separator, c.labels[i].empty()) << i;
        }
        // The optional lyrics item comes after the language item, so the submenu is at position 2
        // in all three rows.
        EXPECT_EQ(GetSubMenu(state.popupMenu, 2), state.languageMenu);
        EXPECT_EQ(Label(state.languageMenu, 0), "Deutsch");
        EXPECT_EQ(Label(state.languageMenu, 1), "English");
        EXPECT_EQ(Checked(kGermanCommand), !c.english);
        EXPECT_EQ(Checked(kEnglishCommand), c.english);
        EXPECT_EQ(Checked(kOnTopCommand), c.onTop);
        // A missing item is compared with kNoItem directly, because Checked would take it for a
        // checked one.
        if (c.extract < 0)
            EXPECT_EQ(GetMenuState(state.popupMenu, kExtractLyricsCommand, MF_BYCOMMAND), kNoItem);
        else
            EXPECT_EQ(Checked(kExtractLyricsCommand), c.extract == 1);
        EXPECT_FALSE(Grey(kWebSiteCommand));
        EXPECT_EQ(GetMenuDefaultItem(state.popupMenu, FALSE, 0), kWebSiteCommand);
        ShutDown(state);
    }
    shutDown = true;
}

TEST_F(PopupMenuTest, WithoutABrowserTheWebItemIsGreyIsNoDefaultAndCannotBeChosen)
{
    // SetUp has already installed an opener. It has to go before Start, since the browser command
    // is settled by the time Start returns.
    UseBrowser(false);
    Start();
    EXPECT_TRUE(state.browserCommand.empty());
    // Each step is a real change, as the program starts in German. Setting a language relabels the
    // items, which must neither enable the web item nor make it the default again. The last step
    // leaves English, the language of the label compared below.
    for (std::uint8_t language : {kEnglish, kGerman, kEnglish}) {
        SetLanguage(state, language);
        EXPECT_TRUE(Grey(kWebSiteCommand));
        EXPECT_EQ(GetMenuDefaultItem(state.popupMenu, FALSE, 0), kNoItem);
    }
    // A click on the grey item leaves the menu open: the next click chooses.
    OpenMenu();
    // Without the lyrics item, the web item is at position 4 and "Exit" at position 6. The
    // rectangle is kept for reading the pictures after the program has ended.
    const RECT web = Item(4);
    ClickItem(web);
    ClickItem(Item(6));
    RunToExit();
    EXPECT_EQ(state.exitRequested, kFlagOn);
    // Highlighted, the grey item shows grey on navy; else its grey text
    // stands engraved in the face, with white below and right of it.
    bool highlighted = false;
    bool engraved = false;
    for (const ShownMenu& menu : every) {
        // The rectangles count from the click point, so only pictures of a menu whose corner lies
        // there can be read with them.
        if (menu.place.left != at.x || menu.place.top != at.y)
            continue;
        // One picture shows the item either highlighted or not, so the two looks are collected
        // over all the pictures and each needs to appear just once.
        highlighted = highlighted ||
            LabelMismatches(menu, web, "Go to the Tunari Internet Site", StockFontKind::AnsiVariable, kPixelShadow,
                            kPixelNavy) == 0;
        int grey = 0;
        int white = 0;
        int black = 0;
        for (int y = web.top; y < web.bottom; ++y)
            for (int x = web.left + kLabelLeft; x < web.right; ++x) {
                const std::uint32_t pixel = menu.picture.At(x - at.x, y - at.y);
                grey += pixel == kPixelShadow;
                white += pixel == kPixelWhite;
                black += pixel == kPixelBlack;
            }
        // The engraved text is two overlapping copies, so it is counted rather than compared with
        // a single drawn label. No black pixel may remain, which rules out the look of an item
        // that can be chosen.
        engraved = engraved || (grey > 50 && white > 50 && black == 0);
    }
    EXPECT_TRUE(highlighted);
    EXPECT_TRUE(engraved);
}

TEST_F(PopupMenuTest, ARightClickOpensTheMenuAtTheMouseDrawnInTheWindows9xStyle)
{
    WriteProfile("[Tunari Odelix]\nh=0\n");
    Start();
    OpenMenu(150, 70);
    // Escape is sent before Pump, so the menu opens, is drawn and closes within that one call. Its
    // last picture remains for the checks below.
    platform::headless::PressKey(VK_ESCAPE);
    Pump();
    const ShownMenu* menu = Shown(0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->place.left, at.x);
    EXPECT_EQ(menu->place.top, at.y);
    const Picture& p = menu->picture;
    const int w = p.width;
    const int h = p.height;
    // Five labelled items of 17 pixels, two separators of 8 and an edge of 3 at top and bottom: 3
    // + 85 + 16 + 3 = 107.
    EXPECT_EQ(h, 3 + 5 * 17 + 2 * 8 + 3);
    // The raised edge: light grey and white above and left, dark grey and
    // black below and right; the face light grey.
    EXPECT_EQ(p.At(0, 5), kPixelLightGrey);
    EXPECT_EQ(p.At(1, 5), kPixelWhite);
    EXPECT_EQ(p.At(w - 1, 5), kPixelBlack);
    EXPECT_EQ(p.At(w - 2, 5), kPixelShadow);
    EXPECT_EQ(p.At(5, h - 1), kPixelBlack);
    EXPECT_EQ(p.At(5, h - 2), kPixelShadow);
    EXPECT_EQ(p.At(2, 2), kPixelLightGrey);

    // Turns screen coordinates into those of the picture. Subtracting the click point is right
    // because the menu's corner was found there above.
    auto local = [&](const RECT& item) {
        return RECT {item.left - at.x, item.top - at.y, item.right - at.x, item.bottom - at.y};
    };
    // "&&" shows as one ampersand; the default item is bold.
    EXPECT_EQ(
        LabelMismatches(*menu, Item(0), "Hilfe & Info...", StockFontKind::AnsiVariable, kPixelBlack, kPixelLightGrey),
        0);
    EXPECT_EQ(LabelMismatches(*menu, Item(4), "Zur Tunari Internet Site", StockFontKind::MenuDefault, kPixelBlack,
                              kPixelLightGrey),
              0);
    // The check mark of "always on top" in the column left of the label.
    const RECT onTop = local(Item(1));
    // "h=0" in the profile sets this mark. Only the 17 columns left of the label are counted, so
    // the label's own black pixels add nothing, and a change to the mark's shape changes the sum.
    int ink = 0;
    for (int y = onTop.top; y < onTop.bottom; ++y)
        for (int x = onTop.left; x < onTop.left + kLabelLeft; ++x)
            ink += p.At(x, y) == kPixelBlack;
    EXPECT_EQ(ink, 21);
    // A separator: a dark grey line over a white one.
    const RECT separator = local(Item(3));
    // A separator is 8 pixels high, rows 0 to 7, so rows 3 and 4 are its middle.
    EXPECT_EQ(p.At(10, separator.top + 3), kPixelShadow);
    EXPECT_EQ(p.At(10, separator.top + 4), kPixelWhite);
    // The language item's arrow at its right end.
    const RECT language = local(Item(2));
    // Along the item's middle row the arrow is black up to 9 pixels from the right end, and at 8
    // the face begins again, which fixes its tip to the pixel.
    EXPECT_EQ(p.At(language.right - 12, (language.top + language.bottom) / 2), kPixelBlack);
    EXPECT_EQ(p.At(language.right - 9, (language.top + language.bottom) / 2), kPixelBlack);
    EXPECT_EQ(p.At(language.right - 8, (language.top + language.bottom) / 2), kPixelLightGrey);
    EXPECT_EQ(state.exitRequested, kFlagOff);
    EXPECT_EQ(IsWindow(order.front()), FALSE) << "Escape closed the menu";
}

TEST_F(PopupMenuTest, PointingHighlightsAnItemAndOpensTheLanguageSubmenuBesideIt)
{
    Start();
    OpenMenu();
    const POINT language = Centre(Item(2));
    // Only a move and no click: pointing alone has to open the submenu.
    platform::headless::MoveMouse(language.x, language.y);
    // One Escape for each open menu: the first closes the submenu, the second the menu itself.
    platform::headless::PressKey(VK_ESCAPE);
    platform::headless::PressKey(VK_ESCAPE);
    Pump();
    const ShownMenu* menu = Shown(0);
    const ShownMenu* submenu = Shown(1);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(LabelMismatches(*menu, Item(2), "Sprache", StockFontKind::AnsiVariable, kPixelWhite, kPixelNavy), 0);
    const POINT origin = platform::headless::SubmenuOrigin(state.popupMenu, 2, at.x, at.y);
    EXPECT_EQ(submenu->place.left, origin.x);
    EXPECT_EQ(submenu->place.top, origin.y);
    // The submenu overlaps the menu by the 3 pixels of its raised edge.
    EXPECT_EQ(submenu->place.left, menu->place.right - 3);
    EXPECT_EQ(LanguageItem(0).top, Item(2).top) << "the first item level with the one that opens it";
    EXPECT_EQ(LabelMismatches(*submenu, LanguageItem(0), "Deutsch", StockFontKind::AnsiVariable, kPixelBlack,
                              kPixelLightGrey),
              0);
}

TEST_F(PopupMenuTest, AMenuThatWouldLeaveTheScreenOpensToTheLeftAndAbove)
{
    // Places the window so far down and right that a menu opened at a click on it has no room on
    // either side.
    WriteProfile("[Tunari Odelix]\nx=900\ny=700\n");
    Start();
    OpenMenu(100, 40);
    platform::headless::PressKey(VK_ESCAPE);
    Pump();
    const ShownMenu* menu = Shown(0);
    ASSERT_NE(menu, nullptr);
    // Right and bottom lie just outside a rectangle, so the menu ends one pixel before the click
    // point in both directions.
    EXPECT_EQ(menu->place.right, at.x);
    EXPECT_EQ(menu->place.bottom, at.y);
}

TEST_F(PopupMenuTest, AlwaysOnTopMovesBothWindowsAndTwiceReturnsThemWhereTheyWere)
{
    Start();
    OpenMenu();
    ClickItem(Item(0)); // help
    Pump();
    ASSERT_TRUE(state.helpWindowOpen);
    EXPECT_FALSE(platform::headless::IsTopmost(state.mainWindow));
    EXPECT_FALSE(platform::headless::IsTopmost(state.helpWindow));
    for (bool onTop : {true, false}) {
        OpenMenu();
        ClickItem(Item(1));
        Pump();
        // The setting is stored the other way round: the flag is off while the windows are on top.
        EXPECT_EQ(state.notOnTop, onTop ? kFlagOff : kFlagOn);
        EXPECT_EQ(Checked(kOnTopCommand), onTop);
        EXPECT_EQ(platform::headless::IsTopmost(state.mainWindow), onTop);
        EXPECT_EQ(platform::headless::IsTopmost(state.helpWindow), onTop);
    }
    // A third choice puts the windows on top again before the exit. "h=0" then differs from the
    // default, so finding it shows that the changed setting was stored.
    OpenMenu();
    ClickItem(Item(1));
    OpenMenu();
    ClickItem(Item(6)); // exit
    RunToExit();
    EXPECT_NE(ProfileText().find("h=0\n"), std::string::npos) << ProfileText();
}

TEST_F(PopupMenuTest, ALanguageRelabelsTheMenuRepaintsTheFaceAndIsStored)
{
    // The lyrics item puts one more label and a check mark to the test of relabelling, and moves
    // "Exit" to position 7.
    WriteProfile("[Tunari Odelix]\ns=1\n");
    Start();
    ChooseLanguage(1);
    Pump();
    EXPECT_EQ(state.language, kEnglish);
    EXPECT_EQ(Label(state.popupMenu, 0), "Help && Info...");
    EXPECT_EQ(Label(state.popupMenu, 3), "Extract lyrics");
    EXPECT_TRUE(Checked(kEnglishCommand));
    EXPECT_FALSE(Checked(kGermanCommand));
    EXPECT_TRUE(Checked(kExtractLyricsCommand)) << "relabelling keeps the marks";
    EXPECT_EQ(GetMenuDefaultItem(state.popupMenu, FALSE, 0), kWebSiteCommand);
    // The face is compared by its pixels, because the state and the menu could be English while
    // the old text still stood in the window.
    EXPECT_EQ(TextMismatches(Face(), CentredX("Drag and drop the midi file(s)", StockFontKind::System, 310), 50,
                             "Drag and drop the midi file(s)", StockFontKind::System, kPixelBlack, kPixelWhite),
              0);
    EXPECT_EQ(state.siteAddress, "https://www.tunari.com/");
    OpenMenu();
    ClickItem(Item(7)); // exit
    RunToExit();
    EXPECT_NE(ProfileText().find("l=1\n"), std::string::npos) << ProfileText();
}

TEST_F(PopupMenuTest, KeysMoveThroughTheItemsChooseAndDismiss)
{
    WriteProfile("[Tunari Odelix]\nl=1\ns=1\ne=0\n");
    Start();
    using platform::headless::PressKey;
    // Down twice selects "always on top"; Enter chooses it.
    OpenMenu();
    // A menu opened with the mouse has nothing selected yet, so the first Down takes item 0 and
    // the second item 1.
    PressKey(VK_DOWN);
    PressKey(VK_DOWN);
    PressKey(VK_RETURN);
    Pump();
    EXPECT_EQ(state.notOnTop, kFlagOff);
    // Escape ends the menu without a command.
    OpenMenu();
    // Up in a fresh menu goes to the last item, "Exit", which makes exitRequested the flag that
    // would show a command chosen by mistake.
    PressKey(VK_UP);
    PressKey(VK_ESCAPE);
    Pump();
    EXPECT_EQ(state.exitRequested, kFlagOff);
    // A letter picks its item: "L" opens the language submenu with its
    // first item selected; Left closes it, Right opens it again.
    OpenMenu();
    PressKey('L');
    PressKey(VK_LEFT);
    PressKey(VK_RIGHT);
    // Down goes to "English" and Up back to "Deutsch", so Enter meets the first item again.
    PressKey(VK_DOWN);
    PressKey(VK_UP);
    PressKey(VK_RETURN); // "Deutsch"
    Pump();
    EXPECT_EQ(state.language, kGerman);
    EXPECT_EQ(state.extractLyrics, kFlagOff);
    // German: "L" names "Lyrics extrahieren" alone.
    OpenMenu();
    // With a single match the letter chooses at once and no Enter is needed. The profile had the
    // lyrics off, so choosing the item turns them on.
    PressKey('L');
    Pump();
    EXPECT_EQ(state.extractLyrics, kFlagOn);
    ChooseLanguage(1);
    // English: "E" names two items; each press selects the next, Enter
    // chooses.
    OpenMenu();
    // The two matches are "Extract lyrics" and "Exit". If the first press had chosen its item, the
    // lyrics would have been switched off.
    PressKey('E');
    PressKey('E');
    PressKey(VK_RETURN);
    RunToExit();
    EXPECT_EQ(state.extractLyrics, kFlagOn) << "the first E only selected the lyrics item";
    EXPECT_EQ(state.exitRequested, kFlagOn);
}

TEST_F(PopupMenuTest, TheWebItemOpensTheSiteOfTheCurrentLanguageWithTheDesktopsOpener)
{
    Start();
    EXPECT_EQ(state.browserCommand, "xdg-open");
    for (const char* site : {"https://www.tunari.de/", "https://www.tunari.com/"}) {
        SCOPED_TRACE(site);
        // The note of the round before has to go, or WaitForOpened would return it at once without
        // waiting for the new one.
        std::filesystem::remove(Opened());
        OpenMenu();
        ClickItem(Item(4));
        Pump();
        // The opener notes one argument a line, so equality also shows that the address was its
        // only argument.
        EXPECT_EQ(WaitForOpened(), std::string(site) + "\n");
        // Prepares the second round: the first ran in German, the language of the start.
        ChooseLanguage(1);
        Pump();
    }
}

TEST_F(PopupMenuTest, AClickOutsideDismissesTheMenuAndAltF4StillEndsTheProgram)
{
    Start();
    OpenMenu();
    platform::headless::Click(900, 700);
    Pump();
    EXPECT_EQ(state.exitRequested, kFlagOff);
    // A menu dismissed before it was ever drawn leaves no window in the list, which is as good as
    // one that was drawn and closed.
    EXPECT_TRUE(order.empty() || !IsWindow(order.front()));
    // Menus open again afterwards; Alt+F4 ends both the menu and the program.
    OpenMenu();
    platform::headless::PressKey(VK_F4, true);
    RunToExit();
    EXPECT_EQ(state.exitRequested, kFlagOn);
    // The stored window position shows that this way of ending writes the profile too.
    EXPECT_NE(ProfileText().find("x=10\n"), std::string::npos);
}

TEST_F(PopupMenuTest, TheRightButtonChoosesToo)
{
    Start();
    OpenMenu();
    ClickItem(Item(6), true);
    RunToExit();
    EXPECT_EQ(state.exitRequested, kFlagOn);
}

TEST_F(PopupMenuTest, TheLyricsSwitchDecidesWhetherADropExportsTheLyrics)
{
    WriteProfile("[Tunari Odelix]\ns=1\n");
    Start();
    WriteBytes(files / "sung.mid", MakerFile(Lyric(0, "la")));
    // Without an "e" line the lyrics start switched on, so the first choice turns them off and the
    // second on again.
    for (bool extract : {false, true}) {
        OpenMenu();
        ClickItem(Item(3));
        Pump();
        EXPECT_EQ(state.extractLyrics != 0, extract);
        EXPECT_EQ(Checked(kExtractLyricsCommand), extract);
        // Clears the output of the round before, so that the files found below come from this
        // drop. In the first round there is nothing to remove.
        std::filesystem::remove_all(files / "no_Lyric");
        platform::headless::DropFiles(state.mainWindow, {files / "sung.mid"});
        Pump();
        EXPECT_TRUE(FileExists(files / "no_Lyric/sung.mid"));
        EXPECT_EQ(FileExists(files / "no_Lyric/sung.txt"), extract);
    }
    PostMessage(state.mainWindow, WM_CLOSE, 0, 0);
    RunToExit();
    // The loop ended with the lyrics on, which the profile writes as -1.
    EXPECT_NE(ProfileText().find("e=-1\n"), std::string::npos) << ProfileText();
}

TEST_F(PopupMenuTest, AnUnderlinedLetterPicksItsItemBeforeAFirstLetter)
{
    Start();
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 1, "Save");
    AppendMenu(menu, MF_STRING, 2, "Sa&ve as...");
    AppendMenu(menu, MF_STRING, 3, "&Open");
    at = OnScreen(100, 60);
    // The key is sent beforehand because TrackPopupMenu returns only when the menu has ended. With
    // TPM_RETURNCMD it returns the chosen item's command, here 2 for the marked "v".
    platform::headless::PressKey('V');
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, state.mainWindow, nullptr), 2);
    platform::headless::PressKey('S');
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, state.mainWindow, nullptr), 1)
        << "S names one item by its first letter, the other has its own";
    // The underline: one row of ink under the "v" of "Sa&ve as...", and
    // nowhere else on that item.
    const ShownMenu* shownMenu = Shown(0);
    ASSERT_NE(shownMenu, nullptr);
    const platform::FontFace* font = platform::StockFontFace(StockFontKind::AnsiVariable);
    const RECT saveAs = platform::headless::MenuItemOnScreen(menu, 1, at.x, at.y);
    const int underlineY = saveAs.top - at.y + kLabelTop + font->Metrics().ascent + 1;
    // The marked letter begins where "Sa" ends. One pixel into it has to show the line, and two
    // pixels before it the plain face.
    const int vLeft = saveAs.left - at.x + kLabelLeft + font->TextWidth("Sa");
    EXPECT_EQ(shownMenu->picture.At(vLeft + 1, underlineY), kPixelBlack);
    EXPECT_EQ(shownMenu->picture.At(vLeft - 2, underlineY), kPixelLightGrey);
    EXPECT_EQ(
        LabelMismatches(*shownMenu, saveAs, "Save as...", StockFontKind::AnsiVariable, kPixelBlack, kPixelLightGrey),
        font->TextWidth("v") - 1)
        << "the label drawn without its mark, the underline its only extra ink";
    DestroyMenu(menu);
}

TEST(MenuServices, ItemsAreFoundByCommandInSubmenusAndKeepTheirDefaultMark)
{
    HMENU inner = CreateMenu();
    HMENU outer = CreatePopupMenu();
    ASSERT_TRUE(AppendMenu(inner, MF_STRING | MF_CHECKED, 11, "One"));
    ASSERT_TRUE(AppendMenu(outer, MF_STRING, 21, "Two"));
    ASSERT_TRUE(AppendMenu(outer, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), "Inner"));
    // The number is no menu handle, so the call has to fail and add nothing. The outer menu keeps
    // two items, with the submenu at position 1.
    EXPECT_FALSE(AppendMenu(outer, MF_POPUP, 12345, "not a menu"));

    // The return value is the mark as it was before the call. The item belongs to the inner menu
    // but is found through the outer one.
    EXPECT_EQ(CheckMenuItem(outer, 11, MF_BYCOMMAND | MF_UNCHECKED), DWORD(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(outer, 11, MF_BYCOMMAND | MF_CHECKED), DWORD(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(outer, 99, MF_BYCOMMAND | MF_CHECKED), kNoItem);
    EXPECT_EQ(GetMenuState(outer, 1, MF_BYPOSITION) >> 8, 1u) << "a submenu's count in the high byte";

    ASSERT_TRUE(SetMenuDefaultItem(outer, 21, FALSE));
    // Greyed first, so that the ModifyMenu call, which does not name MF_GRAYED, has a mark to
    // clear.
    EnableMenuItem(outer, 21, MF_BYCOMMAND | MF_GRAYED);
    // ModifyMenu sets label and marks as given, and keeps the default mark.
    ASSERT_TRUE(ModifyMenu(outer, 21, MF_BYCOMMAND | MF_STRING | MF_CHECKED, 21, "Zwei"));
    const UINT two = GetMenuState(outer, 21, MF_BYCOMMAND);
    EXPECT_TRUE(two & MF_CHECKED);
    EXPECT_FALSE(two & MF_GRAYED);
    EXPECT_EQ(GetMenuDefaultItem(outer, FALSE, 0), 21u);
    char text[8] {};
    // The result counts the characters without the closing null.
    EXPECT_EQ(GetMenuString(outer, 21, text, sizeof text, MF_BYCOMMAND), 4);
    EXPECT_STREQ(text, "Zwei");
    EXPECT_FALSE(ModifyMenu(outer, 99, MF_BYCOMMAND | MF_STRING, 99, "none"));

    // The submenu goes with its menu.
    EXPECT_TRUE(DestroyMenu(outer));
    EXPECT_FALSE(IsMenu(outer));
    EXPECT_FALSE(IsMenu(inner));
}

} // namespace
