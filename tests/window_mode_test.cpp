// Window mode end to end on the headless display: settings in and out,
// the ways to end, dragging, and dropped batches with their boxes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/batch_pump.h"
#include "app/drop_batch.h"
#include "app/failure_report.h"
#include "app/outcome_text.h"
#include "app/process_file.h"
#include "app/program_entry.h"
#include "app/settings.h"
#include "app/single_instance.h"
#include "app/window_mode.h"
#include "platform/linux/headless/headless_backend.h"
#include "platform/linux/window/display_backend.h"
#include "platform/linux/window/window_objects.h"
#include "tests/oracle/plain_converter.h"
#include "tests/support/smf.h"
#include "tests/support/window_mode.h"
#include "ui/help_window.h"
#include "ui/text_table.h"

using platform::StockFontKind;
using namespace smf;

namespace {

// Runs the window mode inside the test process on a headless display: a test writes a profile and
// files, starts the window, injects input and pumps messages, then reads AppState, the copies, the
// profile text and the drawn pictures. In the batch tests a present callback records the faces and
// answers the boxes, and its hooks let a test act in the middle of a batch. A test that calls
// Start() again after an exit first resets both state and shutDown, since the fixture keeps them
// from one start to the next.
class WindowModeSettingsTest : public WindowModeTest {};

// The test writes no profile, so these are the built-in values. The section written at the end has
// no s key: the unrestricted mode is read from the profile but not added to it.
TEST_F(WindowModeSettingsTest, AFirstStartUsesTheDefaultsAndWritesTheSection)
{
    Start();
    int x = 0;
    int y = 0;
    ASSERT_TRUE(platform::headless::ShownAt(state.mainWindow, x, y));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 10);
    EXPECT_FALSE(platform::headless::IsTopmost(state.mainWindow));
    EXPECT_EQ(state.language, kGerman);
    EXPECT_FALSE(state.extractLyrics);
    EXPECT_FALSE(state.unrestrictedMode);
    // Posted, not sent, so that the close goes through the message loop. The profile is read only
    // after RunToExit(), because the settings are written on the way out.
    PostMessage(state.mainWindow, WM_CLOSE, 0, 0);
    RunToExit();
    EXPECT_EQ(ProfileText(), "[Tunari Odelix]\nx=10\ny=10\nh=-1\ne=0\nl=0\n");
}

// Loads and saves directly, without a window, so each row shows what one profile text becomes in
// AppState and what is written back from it.
TEST_F(WindowModeSettingsTest, StoredValuesAreReadAsTheProfileGivesThem)
{
    struct Case {
        const char* profile;
        int x, y;
        bool topmost;
        std::uint8_t language;
        bool unrestricted, extract;
        const char* written; // the section after shutdown: known keys replaced in place
    };
    // The language is the low byte of l: 257 leaves 1, English, and 256 leaves 0, German; 2 is no
    // known language and falls back to German. Only h=0 means topmost, so h=5 is written back as
    // -1. The e key counts only together with s=1, where a missing e means on; without s=1 even
    // e=1 is saved as 0. Numbers end at the first character that does not fit, so 12abc gives 12.
    // Missing keys are added behind the existing ones in the order x, y, h, e, l.
    const Case cases[] = {
        {"x=-25\ny=-3\n", -25, -3, false, kGerman, false, false, "x=-25\ny=-3\nh=-1\ne=0\nl=0\n"},
        {"h=0\n", 10, 10, true, kGerman, false, false, "h=0\nx=10\ny=10\ne=0\nl=0\n"},
        {"l=257\n", 10, 10, false, kEnglish, false, false, "l=1\nx=10\ny=10\nh=-1\ne=0\n"},
        {"l=2\n", 10, 10, false, kGerman, false, false, "l=0\nx=10\ny=10\nh=-1\ne=0\n"},
        {"l=256\n", 10, 10, false, kGerman, false, false, "l=0\nx=10\ny=10\nh=-1\ne=0\n"},
        {"s=1\n", 10, 10, false, kGerman, true, true, "s=1\nx=10\ny=10\nh=-1\ne=-1\nl=0\n"},
        {"s=1\ne=0\n", 10, 10, false, kGerman, true, false, "s=1\ne=0\nx=10\ny=10\nh=-1\nl=0\n"},
        {"e=1\n", 10, 10, false, kGerman, false, false, "e=0\nx=10\ny=10\nh=-1\nl=0\n"},
        {"x=12abc\ny= 7 \nh=5\n", 12, 7, false, kGerman, false, false, "x=12\ny=7\nh=-1\ne=0\nl=0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        WriteProfile(std::string("[Tunari Odelix]\n") + c.profile);
        // A fresh state for each row, so that a value the profile leaves out comes from the
        // defaults and not from the row before.
        state = AppState {};
        LoadSettings(state);
        EXPECT_EQ(state.windowX, c.x);
        EXPECT_EQ(state.windowY, c.y);
        // The field is stored the other way round: notOnTop is zero when the window is topmost.
        EXPECT_EQ(!state.notOnTop, c.topmost);
        EXPECT_EQ(state.language, c.language);
        EXPECT_EQ(state.unrestrictedMode != 0, c.unrestricted);
        EXPECT_EQ(state.extractLyrics != 0, c.extract);
        SaveSettings(state);
        EXPECT_EQ(ProfileText(), std::string("[Tunari Odelix]\n") + c.written);
    }
}

// A negative x is a real place, with part of the window left of the screen. It is used as stored
// and not pulled back into view.
TEST_F(WindowModeSettingsTest, TheWindowOpensWhereAndHowTheProfileSays)
{
    WriteProfile("[Tunari Odelix]\nx=-40\ny=300\nh=0\n");
    Start();
    int x = 0;
    int y = 0;
    ASSERT_TRUE(platform::headless::ShownAt(state.mainWindow, x, y));
    EXPECT_EQ(x, -40);
    EXPECT_EQ(y, 300);
    EXPECT_TRUE(platform::headless::IsTopmost(state.mainWindow));
}

// The section is found without regard to case and keeps its own spelling. Its x and the unknown
// zoom stay where they are, and the four missing keys go in behind zoom, before the blank line
// that parts the section from [Last].
TEST_F(WindowModeSettingsTest, ShutdownKeepsTheRestOfTheProfile)
{
    const std::string before =
        "; settings of other programs\n[Other]\nkey=value\n\n[tunari odelix]\nx=3\nzoom=2\n\n[Last]\na=b\n";
    WriteProfile(before);
    Start();
    PostMessage(state.mainWindow, WM_CLOSE, 0, 0);
    RunToExit();
    EXPECT_EQ(
        ProfileText(),
        "; settings of other programs\n[Other]\nkey=value\n\n[tunari odelix]\nx=3\nzoom=2\ny=10\nh=-1\ne=0\nl=0\n\n"
        "[Last]\na=b\n");
}

// Each start in one process is as the first: shutdown takes the window
// classes away with the icon and brush they held, and the next start
// registers them anew with its own.
TEST_F(WindowModeSettingsTest, EveryStartInOneProcessGivesItsWindowsItsOwnIcon)
{
    // Gives the number of entries in the icon the display holds for a window, or 0 when the window
    // has no surface. Looking at the display's side shows that the icon really got there, beyond
    // the handle in the window class.
    const auto iconSizes = [](HWND window) {
        const platform::headless::HeadlessSurface* surface = platform::headless::FindSurface(window->surface);
        return surface ? surface->icon.size() : 0;
    };
    // Icons held from one start to the next, so that no start's icon gets
    // the handle of the one before, which shutdown freed.
    std::vector<HICON> held;
    // The second and third rounds are the ones that matter: a class left over from the round
    // before would still carry that round's freed icon.
    for (int start = 1; start <= 3; ++start) {
        // Each round has its own AppState and calls StartWindowMode() and ShutDown() itself, so
        // nothing but the process is shared between the rounds.
        AppState run;
        ReadSystemVersion(run);
        ASSERT_TRUE(StartWindowMode(run)) << "start " << start;
        OpenHelpWindow(run);
        ASSERT_TRUE(run.helpWindow) << "start " << start;
        // The help window is looked at as well as the main one, because its window class holds the
        // icon too and must be registered anew in the same way.
        for (HWND window : {run.mainWindow, run.helpWindow}) {
            EXPECT_EQ(window->windowClass->icon, run.appIcon) << "start " << start;
            EXPECT_EQ(iconSizes(window), 3u) << "start " << start;
        }
        ShutDown(run);
        held.push_back(LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(1)));
    }
    // Freed only after the last round; freeing one inside the loop would make its handle available
    // to the next start again.
    for (HICON icon : held)
        DestroyIcon(icon);
}

class WindowModeExitTest : public WindowModeTest {};

// Each way has to come to the same end: the loop stops, the window handle is cleared, and the
// place from the profile is written back with the missing keys.
TEST_F(WindowModeExitTest, EveryWayToCloseEndsTheLoopAndSavesThePlace)
{
    enum class Way { AltF4, CloseButton, WindowManager, CloseMessage };
    for (Way way : {Way::AltF4, Way::CloseButton, Way::WindowManager, Way::CloseMessage}) {
        SCOPED_TRACE(static_cast<int>(way));
        WriteProfile("[Tunari Odelix]\nx=100\ny=200\n");
        // The round before ended the program, so both the state and the fixture's own flag go back
        // to their first values before the next start.
        state = AppState {};
        shutDown = false;
        Start();
        // Worked out after Start(), since the button's place on the screen depends on where the
        // profile put the window.
        const POINT button = OnScreen(300, 7);
        switch (way) {
        case Way::AltF4:
            // The second argument holds Alt down. The next test presses F4 without it, and that
            // must not close the window.
            platform::headless::PressKey(VK_F4, true);
            break;
        case Way::CloseButton:
            platform::headless::Click(button.x, button.y);
            break;
        case Way::WindowManager:
            platform::headless::RequestClose(state.mainWindow);
            break;
        case Way::CloseMessage:
            PostMessage(state.mainWindow, WM_CLOSE, 0, 0);
            break;
        }
        RunToExit();
        EXPECT_EQ(state.mainWindow, nullptr);
        EXPECT_EQ(ProfileText(), "[Tunari Odelix]\nx=100\ny=200\nh=-1\ne=0\nl=0\n");
    }
}

TEST_F(WindowModeExitTest, OtherKeysAndAClickBesideTheButtonDoNotEndIt)
{
    Start();
    platform::headless::PressKey(VK_F4);
    platform::headless::PressKey(VK_ESCAPE, true);
    // Ten pixels left of the point that closes the window in the test above, at the same height.
    const POINT beside = OnScreen(290, 7);
    platform::headless::Click(beside.x, beside.y);
    // Pressed on the button but let go outside it: no click.
    const POINT button = OnScreen(300, 7);
    platform::headless::PressMouse(button.x, button.y);
    platform::headless::ReleaseMouse(button.x - 30, button.y + 40);
    Pump();
    // Any one of the inputs above that was taken as a close request would show here.
    EXPECT_FALSE(state.exitRequested);
}

// Two drags of 70 right and 25 up add up to 140 and 50, so the window goes from (50, 60) to (190,
// 10). One starts in the middle and one close to the corner, to show that the grip may be
// anywhere.
TEST_F(WindowModeExitTest, DraggingAnyPointMovesTheWindowAndTheNewPlaceIsStored)
{
    WriteProfile("[Tunari Odelix]\nx=50\ny=60\n");
    Start();
    for (const auto& [cx, cy] : {std::pair {150, 80}, {3, 3}}) {
        // Looked up anew for each drag, because the first one has moved the window and with it the
        // screen place of every client point.
        const POINT from = OnScreen(cx, cy);
        platform::headless::Drag(from.x, from.y, from.x + 70, from.y - 25);
        Pump();
    }
    int x = 0;
    int y = 0;
    ASSERT_TRUE(platform::headless::ShownAt(state.mainWindow, x, y));
    EXPECT_EQ(x, 50 + 140);
    EXPECT_EQ(y, 60 - 50);
    PostMessage(state.mainWindow, WM_CLOSE, 0, 0);
    RunToExit();
    EXPECT_EQ(ProfileText(), "[Tunari Odelix]\nx=190\ny=10\nh=-1\ne=0\nl=0\n");
}

TEST_F(WindowModeExitTest, AWindowDraggedPartlyOffTheScreenKeepsItsNegativePlace)
{
    Start();
    // The grip is on the window's right part; the pointer stays on the screen.
    const POINT from = OnScreen(280, 60);
    // The window is held 280 pixels from its left edge and the pointer ends only 5 from the
    // screen's, so the window's own corner has to land far left of the screen and above it.
    platform::headless::Drag(from.x, from.y, 5, 3);
    Pump();
    PostMessage(state.mainWindow, WM_CLOSE, 0, 0);
    RunToExit();
    EXPECT_EQ(ProfileText(), "[Tunari Odelix]\nx=-276\ny=-58\nh=-1\ne=0\nl=0\n");

    // A second start reads back what the first one stored: the negative place must survive both
    // the writing and the reading.
    state = AppState {};
    shutDown = false;
    Start();
    int x = 0;
    int y = 0;
    ASSERT_TRUE(platform::headless::ShownAt(state.mainWindow, x, y));
    EXPECT_EQ(x, -276);
    EXPECT_EQ(y, -58);
}

TEST_F(WindowModeExitTest, WithoutADisplayItSaysHowToConvertWithoutAWindowAndStoresNothing)
{
    // Puts the SDL backend in place of the headless one. With the three variables unset it is
    // pointed at no display, so the window mode has to give up before a window opens.
    platform::SelectDisplayBackend(platform::SdlBackend());
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    TextReport report;
    // The exit code is 2, and the reason goes into the report passed in, where it can be read as
    // text.
    EXPECT_EQ(RunWindowMode(state, report), 2);
    EXPECT_NE(report.text.find("the window needs an X display"), std::string::npos) << report.text;
    EXPECT_NE(report.text.find("odelix FILE.mid"), std::string::npos) << report.text;
    // No window was opened, so there are no settings worth keeping, and not even a profile with
    // the defaults may appear.
    EXPECT_FALSE(FileExists(folder / "odelix/win.ini"));
}

// A batch dropped on the window, with every picture the display is given
// and every message box that opens on the way.
class DropBatchTest : public WindowModeTest {
protected:
    // A box is told apart by its surface, while its handle is kept to ask later whether it was
    // closed. The counts are copied at once, since a following batch starts them again from zero.
    struct Box {
        HWND window;
        platform::SurfaceId surface;
        std::string caption;
        // The batch's counts when the box opened.
        int refused;
        int failed;
    };

    void SetUp() override
    {
        WindowModeTest::SetUp();
        // Called for each picture the display gets, in the middle of the program's own work. What
        // a hook injects here therefore arrives while the batch or the box is still going on, with
        // no second thread needed.
        platform::headless::OnPresent([this](HWND window, const Picture& picture) {
            if (window == state.mainWindow) {
                faces.push_back(picture);
                // The prefix is 13 characters long, so substr(13) leaves just the name:
                // "konvertiere: a.mid" gives "a.mid".
                if (whileConverting && state.faceLines[3].starts_with("konvertiere: "))
                    whileConverting(state.faceLines[3].substr(13));
                return;
            }
            // By its surface: a new box may get the handle of one closed before.
            const platform::SurfaceId surface = window->surface;
            if (std::none_of(boxes.begin(), boxes.end(), [surface](const Box& b) { return b.surface == surface; })) {
                char caption[64] {};
                GetWindowText(window, caption, sizeof caption);
                boxes.push_back(Box {window, surface, caption, state.refusedCount, state.failedCount});
                // The box is modal: the main window takes no input meanwhile.
                ownerEnabledDuringBox.push_back(IsWindowEnabled(state.mainWindow) != FALSE);
                // Runs before Enter is pressed, so the hook sees the box while it is still open
                // and the main window is still disabled.
                if (whileBoxOpen)
                    whileBoxOpen(window);
                // Without this key the box's modal loop would wait for an answer, and the Pump()
                // that led to it would not come back.
                platform::headless::PressKey(VK_RETURN);
            }
        });
    }

    void TearDown() override
    {
        platform::headless::OnPresent(nullptr);
        WindowModeTest::TearDown();
    }

    void Drop(const std::vector<std::string>& names)
    {
        // The two lists start empty for each drop, so a test with several drops sees the pictures
        // and boxes of the last one alone.
        faces.clear();
        boxes.clear();
        platform::headless::DropFiles(state.mainWindow, names);
        Pump();
    }

    // Names as a later start hands them to the window.
    bool HandOver(const std::vector<std::string>& names)
    {
        std::string joined = JoinHandedNames(names);
        // The block points into joined and copies nothing. That holds because SendMessage returns
        // only after the window has handled the message, while the local string is still alive.
        COPYDATASTRUCT copy {kHandedFilesTag, static_cast<DWORD>(joined.size()), joined.data()};
        // TRUE is the window's answer that it took the names; any other result counts as not
        // taken.
        return SendMessage(state.mainWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)) == TRUE;
    }

    // Whether a face shows the middle line alone, as the progress does.
    static bool ShowsProgressOf(const Picture& face, const std::string& name)
    {
        // The progress line has this German word in either language, so the same text serves the
        // test that runs with l=1.
        const std::string line = "konvertiere: " + name;
        // Compares pixels, not strings: the line must really be drawn, black on white at height
        // 70. A single differing pixel makes the face not count.
        return TextMismatches(face, CentredX(line, StockFontKind::System, 308), 70, line, StockFontKind::System,
                              kPixelBlack, kPixelWhite) == 0;
    }

    std::vector<Picture> faces;
    std::vector<Box> boxes;
    // Gets one entry for each box, in the order of boxes, but Drop() does not clear it, so the
    // indexes of the two agree only for the boxes of a test's first drop.
    std::vector<bool> ownerEnabledDuringBox;
    // Gets the box's window. It is also called for the context menu, since the callback takes any
    // window other than the main one for a box.
    std::function<void(HWND box)> whileBoxOpen;
    // Called with the name on the progress line each time the face shows it.
    std::function<void(const std::string& name)> whileConverting;

    // The names whose progress the faces showed, in order, each once a run.
    std::vector<std::string> ProgressShown(const std::vector<std::string>& names) const
    {
        // Several faces in a row with the same name give one entry, but a name that comes back
        // later is listed again: faces a, a, b, a give a, b, a. A file converted twice would
        // therefore be noticed.
        std::vector<std::string> shown;
        for (const Picture& face : faces)
            for (const std::string& name : names)
                if (ShowsProgressOf(face, name) && (shown.empty() || shown.back() != name))
                    shown.push_back(name);
        return shown;
    }
};

TEST_F(DropBatchTest, ConvertsTheMidiFilesShowsEachOnesProgressAndReportsTheRefusedOne)
{
    // English for this test, which shows in the outcome lines below.
    WriteProfile("[Tunari Odelix]\nl=1\n");
    Start();
    // One file for each fate: One.mid has a lyric to lose, TWO.MID has none, other.mid lacks what
    // MakerFile() puts in and is refused, and notes.txt is passed over for its ending.
    WriteBytes(files / "One.mid", MakerFile(Lyric(0, "la")));
    WriteBytes(files / "TWO.MID", MakerFile({}));
    WriteBytes(files / "other.mid", Join({Header(0, 1), Track(EndOfTrack())}));
    WriteBytes(files / "notes.txt", Text("hello"));
    Drop({files / "One.mid", files / "notes.txt", files / "TWO.MID", files / "other.mid"});

    EXPECT_EQ(state.convertedCount, 2);
    EXPECT_EQ(state.refusedCount, 1);
    // The copy of TWO.MID gets its ending in lower case, while the rest of the name keeps its
    // capitals.
    EXPECT_EQ(FolderEntries(files / "no_Lyric"), (std::vector<std::string> {"One.mid", "TWO.mid"}));
    // With its only lyric taken out, One.mid is byte for byte the file that is made with no events
    // at all.
    EXPECT_EQ(ReadBytes(files / "no_Lyric/One.mid"), MakerFile({}));

    // Each file's progress reached the display while the batch ran, in order.
    std::vector<std::string> shown;
    // notes.txt is not looked for, as it never gets a progress line; other.mid does get one, since
    // it is only refused once it has been looked into.
    for (const Picture& face : faces)
        for (const char* name : {"One.mid", "TWO.MID", "other.mid"})
            if (ShowsProgressOf(face, name) && (shown.empty() || shown.back() != name))
                shown.push_back(name);
    EXPECT_EQ(shown, (std::vector<std::string> {"One.mid", "TWO.MID", "other.mid"}));

    EXPECT_EQ(state.faceLines[2], "... done");
    EXPECT_EQ(state.faceLines[3], "2 smfs converted and");
    EXPECT_EQ(TextMismatches(Face(), CentredX("2 smfs converted and", StockFontKind::System, 310), 70,
                             "2 smfs converted and", StockFontKind::System, kPixelBlack, kPixelWhite),
              0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Tunari Odelix");
    // The first and only drop here, so index 0 is the same box in both lists.
    EXPECT_FALSE(ownerEnabledDuringBox[0]);
    EXPECT_FALSE(IsWindow(boxes[0].window)) << "closed by Enter";
    EXPECT_TRUE(IsWindowEnabled(state.mainWindow));
}

TEST_F(DropBatchTest, ADenseRunningStatusTrackOfSeveralMebibytesConvertsAsThePlainConverterDoes)
{
    Start();
    // 3 << 20 is 3 MiB. The result is compared with a separate plain converter, since a file this
    // long has no expected bytes that could be written out by hand.
    const Bytes source = DenseRunningStatusFile(3 << 20);
    WriteBytes(files / "dense.mid", source);
    Drop({files / "dense.mid"});
    EXPECT_EQ(state.convertedCount, 1);
    EXPECT_TRUE(boxes.empty());
    ASSERT_TRUE(FileExists(files / "no_Lyric/dense.mid"));
    EXPECT_TRUE(SameBytes(ReadBytes(files / "no_Lyric/dense.mid"), oracle::PlainConvert(source, false).copy));
}

TEST_F(DropBatchTest, ADropDuringABatchIsKeptAndConvertedAfterItAsABatchOfItsOwn)
{
    Start();
    WriteBytes(files / "a1.mid", MakerFile({}));
    WriteBytes(files / "a2.mid", Join({Header(0, 1), Track(EndOfTrack())}));
    WriteBytes(files / "a3.mid", MakerFile({}));
    WriteBytes(files / "b1.mid", MakerFile({}));
    WriteBytes(files / "b2.mid", MakerFile({}));
    WriteBytes(files / "c1.mid", MakerFile({}));
    std::vector<bool> taken;
    whileConverting = [&](const std::string& name) {
        // The face can show the same name more than once; the test on taken makes both drops
        // happen a single time, during the first file.
        if (name == "a1.mid" && taken.empty()) {
            taken.push_back(platform::headless::DropFiles(state.mainWindow, {files / "b1.mid", files / "b2.mid"}));
            taken.push_back(platform::headless::DropFiles(state.mainWindow, {files / "c1.mid"}));
        }
    };
    Drop({files / "a1.mid", files / "a2.mid", files / "a3.mid"});

    EXPECT_EQ(taken, (std::vector<bool> {true, true})) << "taken while the first batch ran";
    EXPECT_EQ(ProgressShown({"a1.mid", "a2.mid", "a3.mid", "b1.mid", "b2.mid", "c1.mid"}),
              (std::vector<std::string> {"a1.mid", "a2.mid", "a3.mid", "b1.mid", "b2.mid", "c1.mid"}));
    // a2.mid is the refused one and leaves no copy; the other five are there whichever batch they
    // came in.
    EXPECT_EQ(FolderEntries(files / "no_Lyric"),
              (std::vector<std::string> {"a1.mid", "a3.mid", "b1.mid", "b2.mid", "c1.mid"}));
    // Three batches ran, of three files, two and one. Only the first had a refusal, and it must
    // not be told again after the later ones.
    ASSERT_EQ(boxes.size(), 1u) << "the first batch's refusal, and no box for the others";
    // The last batch's own count.
    EXPECT_EQ(state.convertedCount, 1);
    EXPECT_EQ(state.refusedCount, 0);
    EXPECT_EQ(state.faceLines[3], "1 SMF konvertiert und in das");
}

TEST_F(DropBatchTest, ACloseRequestDuringABatchEndsItBeforeTheNextFileWithoutABox)
{
    Start();
    for (const char* name : {"a.mid", "b.mid", "c.mid"})
        WriteBytes(files / name, MakerFile({}));
    WriteBytes(files / "refused.mid", Join({Header(0, 1), Track(EndOfTrack())}));
    // The request comes while b.mid is announced but not yet begun, the last moment at which the
    // batch can still stop before it.
    whileConverting = [&](const std::string& name) {
        if (name == "b.mid")
            platform::headless::RequestClose(state.mainWindow);
    };
    // refused.mid goes first, so a refusal has already been counted when the close request comes.
    // Its box would hold up the exit, and so it is not shown.
    Drop({files / "refused.mid", files / "a.mid", files / "b.mid", files / "c.mid"});
    EXPECT_TRUE(state.exitRequested);
    // b.mid's progress was on the face when the request came: it never started.
    EXPECT_EQ(FolderEntries(files / "no_Lyric"), (std::vector<std::string> {"a.mid"}));
    EXPECT_TRUE(boxes.empty());

    RunToExit();
    EXPECT_NE(ProfileText().find("[Tunari Odelix]"), std::string::npos);
}

TEST_F(DropBatchTest, ASignalWhileABoxIsOpenEndsTheProgramWithItsSettingsKept)
{
    Start();
    WriteBytes(files / "refused.mid", Join({Header(0, 1), Track(EndOfTrack())}));
    // A null window asks the whole program to end rather than one window, and it comes from inside
    // the open refusal box.
    whileBoxOpen = [&](HWND) { platform::headless::RequestClose(nullptr); };
    // One refused and one missing file would normally open two boxes, one after the other.
    Drop({files / "refused.mid", files / "missing.mid"});
    EXPECT_TRUE(state.exitRequested);
    ASSERT_EQ(boxes.size(), 1u) << "the refusal box closed, the failure box never opened";
    EXPECT_FALSE(IsWindow(boxes[0].window));

    RunToExit();
    EXPECT_NE(ProfileText().find("[Tunari Odelix]"), std::string::npos);
}

TEST_F(DropBatchTest, ARightClickDuringABatchOpensNoMenuThenOrLater)
{
    Start();
    WriteBytes(files / "a.mid", MakerFile({}));
    WriteBytes(files / "b.mid", MakerFile({}));
    bool clicked = false;
    whileConverting = [&](const std::string& name) {
        // A single click is enough, and clicked is asserted below: if the hook never ran, the
        // absence of a menu would prove nothing.
        if (name == "a.mid" && !clicked) {
            clicked = true;
            // The same point at which the next test opens the menu, so only the running batch can
            // be the reason that none appears here.
            const POINT at = OnScreen(60, 30);
            platform::headless::Click(at.x, at.y, true);
        }
    };
    Drop({files / "a.mid", files / "b.mid"});
    ASSERT_TRUE(clicked);
    EXPECT_EQ(state.convertedCount, 2);
    EXPECT_TRUE(boxes.empty()) << "no window but the main one was shown: no menu";
}

TEST_F(DropBatchTest, ADropWhileTheMenuIsOpenIsKeptAndConvertedWhenItCloses)
{
    Start();
    WriteBytes(files / "a.mid", MakerFile({}));
    const POINT at = OnScreen(60, 30);
    platform::headless::Click(at.x, at.y, true);
    // Taken although the menu is open. This differs from a message box, during which a drop is
    // refused to its source.
    EXPECT_TRUE(platform::headless::DropFiles(state.mainWindow, {files / "a.mid"}));
    platform::headless::PressKey(VK_ESCAPE);
    Pump();
    // The menu is the only thing that can be in this list, as a.mid converts without a box.
    EXPECT_FALSE(boxes.empty()) << "the menu was shown";
    EXPECT_TRUE(FileExists(files / "no_Lyric/a.mid"));
    EXPECT_EQ(state.convertedCount, 1);
}

TEST_F(DropBatchTest, NamedFilesThatArePassedOverAreListedButDroppedOnesAreNot)
{
    Start();
    WriteBytes(files / "a.mid", MakerFile({}));
    WriteBytes(files / "notes.txt", Text("x"));
    Drop({files / "a.mid", files / "notes.txt"});
    EXPECT_TRUE(boxes.empty()) << "a dropped name that is not .mid is passed over silently";

    // Files named to the program take another way than dropped ones: the user asked for each by
    // name, so one that is passed over is told about. The empty name among them changes none of
    // the counts.
    QueueNamedBatch(state, {files / "a.mid", files / "notes.txt", ""});
    // Settle() and not Pump(), because a named batch stays open for its quiet time after the last
    // file, and its box comes only when that is over.
    Settle();
    EXPECT_EQ(state.convertedCount, 1);
    EXPECT_EQ(state.failedCount, 0) << "counted nowhere";
    // The box opens though failedCount is 0: names passed over are listed without being counted as
    // failures.
    ASSERT_EQ(boxes.size(), 1u) << "the failure box names notes.txt";
    EXPECT_EQ(DescribeOutcome(PassedOver(), kGerman), "keine .mid-Datei");
    EXPECT_EQ(DescribeOutcome(PassedOver(), kEnglish), "not a .mid file");
}

// "Open with" on several files starts the program once for each: the
// first start's window converts its file at once, the others hand theirs
// over while it converts or soon after.
TEST_F(DropBatchTest, FilesHandedOverDuringABatchOrItsQuietTimeJoinItAndLaterOnesStartAnother)
{
    Start();
    // Only the test ends the quiet time here, by the timer's message.
    state.batchQuietMilliseconds = 600000;
    for (const char* name : {"a.mid", "b.mid", "c.mid", "d.mid"})
        WriteBytes(files / name, MakerFile({}));
    for (const char* name : {"r1.mid", "r2.mid", "r3.mid"})
        WriteBytes(files / name, Join({Header(0, 1), Track(EndOfTrack())}));
    bool handed = false;
    whileConverting = [&](const std::string& name) {
        // Handed over during the first file, with r1.mid still to come. The new names go behind
        // r1.mid and do not push in before it.
        if (name == "a.mid" && !handed) {
            handed = true;
            EXPECT_TRUE(HandOver({files / "b.mid", files / "r2.mid"}));
        }
    };
    QueueNamedBatch(state, {files / "a.mid", files / "r1.mid"});
    Pump();
    EXPECT_EQ(ProgressShown({"a.mid", "r1.mid", "b.mid", "r2.mid"}),
              (std::vector<std::string> {"a.mid", "r1.mid", "b.mid", "r2.mid"}));
    // The files are done but the batch is not: until the quiet time ends it may still grow, so the
    // face keeps the last progress line and no outcome is shown.
    EXPECT_TRUE(state.batchRunning) << "waiting for more files";
    EXPECT_TRUE(boxes.empty()) << "no box before the quiet time is over";
    EXPECT_EQ(state.faceLines[3], "konvertiere: r2.mid");

    // In the quiet time, after its last file.
    whileConverting = nullptr;
    // gone.mid does not exist and fails, while notes.txt has the wrong ending and is only listed.
    EXPECT_TRUE(HandOver({files / "c.mid", files / "r3.mid", files / "gone.mid", files / "notes.txt"}));
    Pump();
    EXPECT_TRUE(boxes.empty());
    // Stands in for the timer, which at ten minutes would not fire within the test.
    PostMessage(state.mainWindow, WM_TIMER, kBatchQuietTimer, 0);
    Pump();
    EXPECT_FALSE(state.batchRunning);
    EXPECT_EQ(FolderEntries(files / "no_Lyric"), (std::vector<std::string> {"a.mid", "b.mid", "c.mid"}));
    EXPECT_EQ(state.faceLines[3], "3 SMFs konvertiert und in das");
    ASSERT_EQ(boxes.size(), 2u) << "one refusal box, one failure box";
    // r1, r2 and r3 came in three separate lots but count together, which shows that the
    // hand-overs joined one batch.
    EXPECT_EQ(boxes[0].refused, 3);
    EXPECT_EQ(boxes[1].failed, 1) << "gone.mid; notes.txt is listed too";

    // After the quiet time: a batch of its own, counted from zero.
    boxes.clear();
    // The batch before is closed, so this name has nothing to join and the counts start again: one
    // converted file and not four.
    EXPECT_TRUE(HandOver({files / "d.mid"}));
    Pump();
    PostMessage(state.mainWindow, WM_TIMER, kBatchQuietTimer, 0);
    Pump();
    EXPECT_EQ(state.convertedCount, 1);
    EXPECT_EQ(state.refusedCount, 0);
    EXPECT_EQ(state.faceLines[3], "1 SMF konvertiert und in das");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DropBatchTest, TheQuietTimeEndsByItselfAndADropIsAlwaysABatchOfItsOwn)
{
    Start();
    for (const char* name : {"a.mid", "b.mid", "c.mid", "d.mid", "e.mid"})
        WriteBytes(files / name, MakerFile({}));
    for (const char* name : {"r1.mid", "r2.mid", "r3.mid", "r4.mid"})
        WriteBytes(files / name, Join({Header(0, 1), Track(EndOfTrack())}));

    // The window's own timer ends the quiet time, a few hundred
    // milliseconds after the last file; a hand-over after it is a new batch.
    DWORD lastFile = 0;
    // Overwritten at each progress line, so in the end it holds the time at which the last file
    // was announced.
    whileConverting = [&](const std::string&) { lastFile = GetTickCount(); };
    QueueNamedBatch(state, {files / "a.mid", files / "r1.mid"});
    Settle();
    // Tick counts are unsigned, so the difference stays right even if the counter wraps round to
    // zero in between.
    const DWORD waited = GetTickCount() - lastFile;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].refused, 1);
    EXPECT_GE(waited, 200u) << "the outcome waits the quiet time";
    whileConverting = nullptr;
    boxes.clear();
    EXPECT_TRUE(HandOver({files / "b.mid"}));
    Settle();
    EXPECT_EQ(state.convertedCount, 1);
    EXPECT_TRUE(boxes.empty());

    // A drop during a batch of handed-over files waits and keeps its own
    // count and box; files handed over after the drop come after it, as
    // one batch.
    std::vector<bool> taken;
    whileConverting = [&](const std::string& name) {
        if (name == "c.mid" && taken.empty())
            taken.push_back(platform::headless::DropFiles(state.mainWindow, {files / "d.mid", files / "r3.mid"}));
        // The drop has been taken by now, with the messages before r2.mid.
        if (name == "r2.mid" && taken.size() == 1) {
            // Sent one after the other, with the drop already waiting. They must not join the
            // running batch past the drop, but the second must join the first.
            taken.push_back(HandOver({files / "e.mid"}));
            taken.push_back(HandOver({files / "r4.mid"}));
        }
    };
    faces.clear();
    QueueNamedBatch(state, {files / "c.mid", files / "r2.mid"});
    Settle();
    EXPECT_EQ(taken, (std::vector<bool> {true, true, true}));
    // c and r2 were running, d and r3 were dropped, e and r4 were handed over: the order of
    // arrival is kept across all three batches.
    EXPECT_EQ(ProgressShown({"c.mid", "r2.mid", "d.mid", "r3.mid", "e.mid", "r4.mid"}),
              (std::vector<std::string> {"c.mid", "r2.mid", "d.mid", "r3.mid", "e.mid", "r4.mid"}));
    // The refusals are r2, r3 and r4, one in each batch. If two of the batches had run together,
    // there would be fewer boxes and one would count 2.
    ASSERT_EQ(boxes.size(), 3u) << "one refusal box a batch";
    for (const Box& box : boxes)
        EXPECT_EQ(box.refused, 1);
    EXPECT_EQ(state.convertedCount, 1);
    EXPECT_EQ(state.refusedCount, 1);

    // A drop in the quiet time ends it at once.
    boxes.clear();
    // Ten minutes again, so that the end of the quiet time below can come only from the drop.
    state.batchQuietMilliseconds = 600000;
    QueueNamedBatch(state, {files / "r1.mid"});
    Pump();
    ASSERT_TRUE(state.batchRunning);
    faces.clear();
    EXPECT_TRUE(platform::headless::DropFiles(state.mainWindow, {files / "a.mid"}));
    Pump();
    // A dropped batch has no quiet time of its own: one Pump() brings both the waiting batch and
    // the drop to their end.
    EXPECT_FALSE(state.batchRunning);
    ASSERT_EQ(boxes.size(), 1u) << "the handed-over batch's refusal";
    // The box was opened with the old batch's count of 1, before the drop's batch set the counts
    // back to zero.
    EXPECT_EQ(boxes[0].refused, 1);
    EXPECT_EQ(state.convertedCount, 1) << "the drop's own count";
    EXPECT_EQ(state.refusedCount, 0);
}

TEST_F(DropBatchTest, ARefusedFileAloneLeavesNoTraceAndBringsBackTheHints)
{
    Start();
    WriteBytes(files / "other.mid", Join({Header(0, 1), Track(EndOfTrack())}));
    Drop({files / "other.mid"});
    EXPECT_EQ(state.refusedCount, 1);
    // Refusing the only file must not leave an empty folder behind either.
    EXPECT_FALSE(FileExists(files / "no_Lyric"));
    // With nothing converted there is no outcome to show, so the face goes back to the text it has
    // when idle.
    EXPECT_EQ(state.faceLines[2], "das oder die");
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(DropBatchTest, AGoodDropAfterOneWithARefusedFileShowsNoBox)
{
    Start();
    WriteBytes(files / "other.mid", Join({Header(0, 1), Track(EndOfTrack())}));
    WriteBytes(files / "good.mid", MakerFile({}));
    Drop({files / "other.mid"});
    EXPECT_EQ(boxes.size(), 1u);
    // The first drop's refusal belongs to its own batch. If the count were carried over, this drop
    // would open a box again without a refused file.
    Drop({files / "good.mid"});
    EXPECT_EQ(state.convertedCount, 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DropBatchTest, ADropWhileTheBoxIsOpenIsRefusedToTheSourceAndTheSameDropAfterwardsConverts)
{
    Start();
    WriteBytes(files / "other.mid", Join({Header(0, 1), Track(EndOfTrack())}));
    WriteBytes(files / "good.mid", MakerFile({}));
    std::vector<bool> taken;
    // Tries both windows, as the user may let go over either; neither may take files while the box
    // waits for its answer.
    whileBoxOpen = [&](HWND box) {
        taken.push_back(platform::headless::DropFiles(state.mainWindow, {files / "good.mid"}));
        taken.push_back(platform::headless::DropFiles(box, {files / "good.mid"}));
    };
    Drop({files / "other.mid"});
    EXPECT_EQ(taken, (std::vector<bool> {false, false})) << "the main window, then the box";
    // Refused means dropped for good, unlike a drop during a batch, which is kept and converted
    // later.
    EXPECT_FALSE(FileExists(files / "no_Lyric/good.mid"));

    whileBoxOpen = nullptr;
    EXPECT_TRUE(platform::headless::DropFiles(state.mainWindow, {files / "good.mid"}));
    Pump();
    EXPECT_TRUE(FileExists(files / "no_Lyric/good.mid"));
    EXPECT_EQ(state.convertedCount, 1);
}

TEST_F(DropBatchTest, NothingButOtherFilesShowsNoBoxAndASecondDropCountsFromZero)
{
    Start();
    WriteBytes(files / "a.mid", MakerFile({}));
    Drop({files / "a.mid"});
    EXPECT_EQ(state.convertedCount, 1);
    EXPECT_TRUE(boxes.empty());

    std::filesystem::create_directory(files / "folder");
    WriteBytes(files / "readme.txt", Text("x"));
    // A text file and a folder form a batch with nothing to convert. The count goes from 1 back to
    // 0, which shows that a new batch began all the same.
    Drop({files / "readme.txt", files / "folder"});
    EXPECT_EQ(state.convertedCount, 0);
    EXPECT_EQ(state.refusedCount, 0);
    EXPECT_TRUE(boxes.empty());
    // The idle text again, with the umlaut as the single byte 0xE4.
    EXPECT_EQ(state.faceLines[3], "zu \xE4ndernden Midi File(s)");
}

TEST_F(DropBatchTest, ADropWhoseListCouldNotBeReadIsReportedInABoxAndLeavesTheLastBatchShown)
{
    Start();
    WriteBytes(files / "a.mid", MakerFile({}));
    Drop({files / "a.mid"});
    // A copy of the lines, not a reference, so that a change made by the next drop would be seen.
    const auto shown = state.faceLines;
    // The display hands over such a drop with no files.
    Drop({});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Tunari Odelix");
    EXPECT_EQ(state.convertedCount, 1);
    EXPECT_EQ(state.faceLines, shown);
    EXPECT_EQ(UnreadableDropText(kGerman), "Die Liste der abgelegten Dateien konnte nicht gelesen werden.");
    EXPECT_EQ(UnreadableDropText(kEnglish), "The list of dropped files could not be read.");
}

TEST_F(DropBatchTest, FilesThatCannotBeConvertedGetABoxOfTheirOwnAndNeverCountAsConverted)
{
    Start();
    // The track declares 100 bytes but holds only a marker, so the file ends inside it. That is
    // damage and counts as failed, where other.mid is whole and merely refused.
    WriteBytes(files / "cut.mid", Join({Header(0, 1), TrackDeclared(100, Marker())}));
    WriteBytes(files / "other.mid", Join({Header(0, 1), Track(EndOfTrack())}));
    Drop({files / "cut.mid", files / "missing.mid", files / "other.mid"});
    EXPECT_EQ(state.convertedCount, 0);
    EXPECT_EQ(state.refusedCount, 1);
    EXPECT_EQ(state.failedCount, 2);
    EXPECT_EQ(state.faceLines[2], "das oder die");
    // Refusals and failures are told apart in two boxes, the refusal first, and the two failures
    // share one.
    ASSERT_EQ(boxes.size(), 2u) << "the refusal, then the failures";
    EXPECT_FALSE(FileExists(files / "no_Lyric"));
}

TEST_F(DropBatchTest, NamesAreShownInTheProgramsTextAndOpenedByTheirOwnBytes)
{
    Start();
    // clang-format off
    const std::string umlauts = "Gr\xC3\xB6\xC3\x9F" "e.mid";    // UTF-8
    const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC.mid"; // two CJK characters
    // Written under the UTF-8 bytes. The copies are looked for under these same bytes further
    // down, so a name converted for display must not find its way into a path.
    WriteBytes(files / umlauts, MakerFile({}));
    WriteBytes(files / japanese, MakerFile({}));
    Drop({files / umlauts, files / japanese});
    EXPECT_EQ(state.convertedCount, 2);
    EXPECT_TRUE(FileExists(files / ("no_Lyric/" + umlauts)));
    EXPECT_TRUE(FileExists(files / ("no_Lyric/" + japanese)));
    bool umlautsShown = false;
    bool japaneseShown = false;
    for (const Picture& face : faces) {
        // For drawing, a name has one byte a character: the two bytes C3 B6 become F6. The literal
        // is split because the e after it would be read as a further hex digit.
        umlautsShown = umlautsShown || ShowsProgressOf(face, "Gr\xF6\xDF" "e.mid");
        // clang-format on
        japaneseShown = japaneseShown || ShowsProgressOf(face, "??.mid");
    }
    EXPECT_TRUE(umlautsShown);
    EXPECT_TRUE(japaneseShown);
}

TEST_F(DropBatchTest, TheUnrestrictedModeKeepsOtherFilesAndExportsTheLyricsWhenAsked)
{
    // The order matters: the round that writes the lyric text comes first, so the second has to do
    // without a text that could have been left over.
    for (const char* extract : {"-1", "0"}) {
        SCOPED_TRACE(extract);
        WriteProfile(std::string("[Tunari Odelix]\ns=1\ne=") + extract + "\n");
        state = AppState {};
        shutDown = false;
        Start();
        // Takes away the last round's copies; otherwise the old sung.txt would still be there when
        // none may be written.
        std::filesystem::remove_all(files / "no_Lyric");
        WriteBytes(files / "sung.mid", MakerFile(Lyric(0, "la")));
        WriteBytes(files / "other.mid", Join({Header(0, 1), Track(EndOfTrack())}));
        Drop({files / "sung.mid", files / "other.mid"});
        // other.mid is converted too: s=1 lifts the restriction that has it refused in the other
        // tests.
        EXPECT_EQ(state.convertedCount, 2);
        EXPECT_EQ(state.refusedCount, 0);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(FileExists(files / "no_Lyric/sung.txt"), std::string(extract) == "-1");
        PostMessage(state.mainWindow, WM_CLOSE, 0, 0);
        RunToExit();
        // s and e were in the profile and keep their place and value; the other keys are added
        // behind them.
        EXPECT_EQ(ProfileText(), std::string("[Tunari Odelix]\ns=1\ne=") + extract + "\nx=10\ny=10\nh=-1\nl=0\n");
    }
}

// The lyric text takes the source's permissions less the umask, as the copy
// does, and a replaced one keeps its own.
TEST_F(DropBatchTest, TheLyricTextTakesTheSourcesPermissionsOrKeepsItsOwn)
{
    WriteProfile("[Tunari Odelix]\ns=1\ne=-1\n");
    Start();
    WriteBytes(files / "sung.mid", MakerFile(Lyric(0, "la")));
    std::filesystem::permissions(files / "sung.mid", std::filesystem::perms(0640));
    // Set after the source was written, so it acts on the output only: 0640 less 077 leaves 0600.
    const mode_t umaskBefore = umask(077);
    Drop({files / "sung.mid"});
    struct stat text {};
    ASSERT_EQ(stat((files / "no_Lyric/sung.txt").c_str(), &text), 0);
    EXPECT_EQ(text.st_mode & 0777, 0600U);
    // 0604 is neither the source's 0640 nor the 0600 of a newly made text, so it can only be found
    // afterwards if it was carried over from the replaced file.
    std::filesystem::permissions(files / "no_Lyric/sung.txt", std::filesystem::perms(0604));
    Drop({files / "sung.mid"});
    // The umask belongs to the whole process and would change the files of later tests.
    umask(umaskBefore);
    ASSERT_EQ(stat((files / "no_Lyric/sung.txt").c_str(), &text), 0);
    EXPECT_EQ(text.st_mode & 0777, 0604U);
    EXPECT_EQ(ReadBytes(files / "no_Lyric/sung.txt"), Text("la"));
    EXPECT_EQ(state.convertedCount, 1);
}

// A FIFO that a writer holds open without sending is refused at once with
// its reason, and the window still ends when closed.
TEST_F(DropBatchTest, AFifoIsRefusedAtOnceAndTheWindowStillEnds)
{
    Start();
    const std::string fifo = files / "x.mid";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    // Opened for reading and writing, since on Linux that does not wait for another end. With this
    // end held open and nothing sent, a plain read of the FIFO would block instead of finding its
    // end.
    const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    Drop({fifo});
    close(writer);
    EXPECT_EQ(state.failedCount, 1);
    EXPECT_EQ(state.lastOutcome.reason, OutcomeReason::SourceNotRegular);
    EXPECT_EQ(DescribeOutcome(state.lastOutcome, 1), "not a regular file");
    EXPECT_EQ(boxes.size(), 1U);
    EXPECT_FALSE(FileExists(files / "no_Lyric"));
    // If the worker still hung on the FIFO, the exit below would not come to an end.
    PostMessage(state.mainWindow, WM_CLOSE, 0, 0);
    RunToExit();
}

TEST_F(DropBatchTest, ALongPathIsTakenWhole)
{
    Start();
    std::string folderPath = files.Path().string();
    // Each part stays short enough for a file name while the whole grows to at least 400
    // characters, beyond the 260 of the classic Windows path limit.
    while (folderPath.size() < 400)
        folderPath += "/a-rather-long-folder-name";
    std::filesystem::create_directories(folderPath);
    WriteBytes(folderPath + "/song.mid", MakerFile({}));
    Drop({folderPath + "/song.mid"});
    EXPECT_EQ(state.convertedCount, 1);
    EXPECT_TRUE(FileExists(folderPath + "/no_Lyric/song.mid"));
}

// Asked to end during a file, the program goes on with it only when what is
// left would be done within kFinishWithinMilliseconds: at the pace of what
// is done, and before anything is done at 20 MB a second.
TEST_F(WindowModeTest, AskedToEndDuringAFileItFinishesItOnlyWhenWhatIsLeftIsDoneSoon)
{
    constexpr std::uint64_t kMiB = 1024 * 1024;
    Start();
    ShowFileStarting(state, "/music/big.mid");
    // What is done below took at least 50 ms; the cases hold for up to 16 s.
    const DWORD fileStart = GetTickCount();
    // Gives the pace a time to be measured against. With hardly any time passed, any amount done
    // would look fast, and the slow cases below would turn out wrong.
    while (GetTickCount() - fileStart < 50)
        std::this_thread::yield();
    // The question of whether to finish comes up only once the end has been asked for.
    state.exitRequested = kFlagOn;
    struct Case {
        std::uint64_t done;
        std::uint64_t total;
        bool goesOn;
        const char* why;
    };
    // What is left is timed as elapsed time times rest over done. After 50 ms with 64 KiB done, a
    // rest of 4 MiB is 64 times as much and takes at least 3.2 s, too long. With 1024 MiB done, a
    // rest of 16 MiB is a 64th and takes 250 ms even after 16 s, which is still soon enough.
    for (const Case& c : {
             Case {0, 4 * kMiB, true, "4 MiB at 20 MB/s take 210 ms"},
             Case {0, 64 * kMiB, false, "64 MiB at 20 MB/s take 3.4 s"},
             Case {kMiB, 1024 * kMiB, false, "the rest takes over 1000 times what 1 MiB took"},
             Case {kMiB / 16, kMiB / 16 + 4 * kMiB, false, "slower than 20 MB/s: the rest takes 64 times as long"},
             Case {1024 * kMiB, 1040 * kMiB, true, "faster than 20 MB/s: the rest takes a 64th as long"},
             Case {64 * kMiB, 64 * kMiB, true, "nothing is left"},
         })
        EXPECT_EQ(KeepWindowAlive(state, c.done, c.total), c.goesOn)
            << c.done << " of " << c.total << " bytes done: " << c.why;
    EXPECT_LT(GetTickCount() - fileStart, 16000u) << "too slow a machine for the cases above";
}

TEST(FailureMessage, NamesEachFileWithItsReasonInTheCurrentLanguage)
{
    AppState state;
    FileOutcome missing;
    missing.result = FileResult::Failed;
    missing.reason = OutcomeReason::CannotOpenSource;
    // The system's own words for this error stay English in the German message too; only the part
    // before them is translated.
    missing.systemError = ERROR_FILE_NOT_FOUND;
    FileOutcome cut;
    cut.result = FileResult::Failed;
    cut.reason = OutcomeReason::Damaged;
    cut.damage = Damage::EndsInsideTrack;
    // The offset and the track number come back in the message below, as byte 40 and track 1.
    cut.damageOffset = 40;
    cut.track = 1;
    // clang-format off
    const std::vector<FailedFile> failures {{"/m/gone.mid", missing}, {"/m/Gr\xC3\xB6\xC3\x9F" "e.mid", cut}};

    state.language = kEnglish;
    // Names are shown without their folder and in the one-byte text of the window. Lines end in a
    // bare carriage return, with two of them after the heading.
    EXPECT_EQ(FailureMessage(state, failures),
              "2 files could not be converted:\r\rgone.mid: cannot open: No such file or directory\r"
              "Gr\xF6\xDF" "e.mid: damaged at byte 40 (the file ends inside track 1)");
    state.language = kGerman;
    // A single failure takes the singular heading.
    EXPECT_EQ(FailureMessage(state, {failures[0]}),
              "1 Datei konnte nicht konvertiert werden:\r\rgone.mid: kann nicht ge\xF6" "ffnet werden: No such file or directory");
    // clang-format on

    std::vector<FailedFile> many(kListedFailures + 3, failures[0]);
    const std::string message = FailureMessage(state, many);
    // Two returns follow the heading. The listed names and the line for the rest make
    // kListedFailures + 1 lines, with kListedFailures returns between them and none at the end.
    EXPECT_EQ(std::count(message.begin(), message.end(), '\r'), 2 + long(kListedFailures));
    // Three more failures than are listed, so the last line counts 3.
    EXPECT_NE(message.find("... und 3 weitere"), std::string::npos);
}

} // namespace
