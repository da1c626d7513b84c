/*
 * Drives the window program inside one test process, on the headless display and with a settings
 * folder of its own. SetUp must come before Start, since it selects the display and points the
 * configuration at the temporary folder; a profile has to be written before Start too. Pump,
 * Settle and RunToExit then move messages and batches through the shared state. The remaining
 * functions read pixels back, allowing for the one-pixel window border. Two flags record how far a
 * test got, so that shutdown runs once at most.
 */
#include "tests/support/window_mode.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/drop_batch.h"
#include "app/program_entry.h"
#include "app/window_mode.h"

void WindowModeTest::SetUp()
{
    platform::headless::Use();
    setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
}

void WindowModeTest::TearDown()
{
    // A test that never started, or that went through RunToExit, has nothing left to shut down
    // here.
    if (started && !shutDown)
        ShutDown(state);
    unsetenv("XDG_CONFIG_HOME");
}

std::string WindowModeTest::ProfileText() const
{
    // A profile that doesn't exist reads as an empty text.
    std::ifstream file(folder / "odelix/win.ini", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WindowModeTest::WriteProfile(const std::string& text) const
{
    std::filesystem::create_directories(folder.Path() / "odelix");
    std::ofstream(folder / "odelix/win.ini", std::ios::binary) << text;
}

void WindowModeTest::Start()
{
    ReadSystemVersion(state);
    // A failed assertion leaves only Start, with started still false, so TearDown skips ShutDown.
    ASSERT_TRUE(StartWindowMode(state));
    started = true;
    Pump();
}

void WindowModeTest::Pump()
{
    // As the message loop does: the waiting messages first, then the
    // batches they brought, until neither is left.
    MSG message {};
    // Each turn handles one message or one run of the batches. The limit keeps a window that posts
    // to itself without end from hanging the test.
    for (int guard = 0; guard < 100000 && !state.exitRequested; ++guard) {
        if (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                return;
            TranslateMessage(&message);
            DispatchMessage(&message);
        } else if (BatchWorkWaiting(state)) {
            RunPendingBatches(state);
        } else {
            return;
        }
    }
}

void WindowModeTest::Settle()
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    Pump();
    while (state.batchRunning && !state.exitRequested) {
        ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the batch did not end within 10 s";
        // The display of the tests does not wait for input: the timer is
        // waited for here.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Pump();
    }
}

void WindowModeTest::RunToExit()
{
    RunMessageLoop(state);
    ShutDown(state);
    shutDown = true;
}

Picture WindowModeTest::Face() const
{
    return platform::headless::Shown(state.mainWindow);
}

std::uint32_t WindowModeTest::ClientPixel(int x, int y) const
{
    // The client area lies inside the one-pixel border.
    return Face().At(x + 1, y + 1);
}

POINT WindowModeTest::OnScreen(int clientX, int clientY) const
{
    RECT place {};
    GetWindowRect(state.mainWindow, &place);
    // With the window's corner at (10, 20), client point (0, 0) is screen point (11, 21).
    return POINT {place.left + 1 + clientX, place.top + 1 + clientY};
}

// Draws the text into a buffer of its own and compares that with the picture. Returns -1 when the
// font has no face, which a caller can tell from a count of differing pixels.
int TextMismatches(const Picture& picture, int clientX, int clientY, const std::string& text,
                   platform::StockFontKind font, std::uint32_t ink, std::uint32_t paper)
{
    const platform::FontFace* face = platform::StockFontFace(font);
    if (!face)
        return -1;
    const int width = face->TextWidth(text);
    const int height = face->Metrics().height;
    std::vector<std::uint32_t> expected(std::size_t(width) * std::size_t(height), paper);
    platform::PixelTarget target;
    target.pixels = expected.data();
    target.width = width;
    target.height = height;
    target.clipRight = width;
    target.clipBottom = height;
    face->Draw(target, 0, 0, text, ink);
    int mismatches = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int px = clientX + x + 1;
            const int py = clientY + y + 1;
            // Pixels on the border or outside the picture are skipped, not counted, so a text
            // wholly outside the client area gives 0.
            if (px < 1 || py < 1 || px >= picture.width - 1 || py >= picture.height - 1)
                continue;
            if (picture.At(px, py) != expected[std::size_t(y) * std::size_t(width) + std::size_t(x)])
                ++mismatches;
        }
    }
    return mismatches;
}

int CentredX(const std::string& text, platform::StockFontKind font, int referenceWidth)
{
    // Whole-number division drops the half: width 40 in 101 starts at 30. A text wider than the
    // reference gives a negative start, or 0 when it is one pixel wider.
    return (referenceWidth - platform::StockFontFace(font)->TextWidth(text)) / 2;
}
