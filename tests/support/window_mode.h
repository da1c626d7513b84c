// The program in window mode on the headless display, with a profile of
// its own.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "platform/linux/raster/font_face.h"
#include "records/app_state.h"
#include "tests/support/headless_display.h"
#include "tests/support/temp_folder.h"

using platform::headless::Picture;

class WindowModeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The profile's whole text, and writing it before start-up.
    std::string ProfileText() const;
    void WriteProfile(const std::string& text) const;

    // Start-up and its first paint.
    void Start();
    // Handles every waiting message, as the message loop would.
    void Pump();
    // Pumps until no batch is under way, waiting out a batch's quiet time
    // for more handed-over files as the message loop does (10 s at most).
    void Settle();
    // Runs the message loop as the program does and shuts down.
    void RunToExit();

    // The main window's pixels as the display shows them, and one of them
    // at a client coordinate.
    Picture Face() const;
    std::uint32_t ClientPixel(int x, int y) const;
    // Screen coordinates of a client point of the main window.
    POINT OnScreen(int clientX, int clientY) const;

    TempFolder folder;
    TempFolder files;
    AppState state;
    bool started = false;
    bool shutDown = false;
};

// How many pixels of a text cell differ from the text drawn with its cell's
// top left at client (x, y): ink where the font sets pixels, paper elsewhere.
int TextMismatches(const Picture& picture, int clientX, int clientY, const std::string& text,
                   platform::StockFontKind font, std::uint32_t ink, std::uint32_t paper);
// Where a text centred on a reference width starts.
int CentredX(const std::string& text, platform::StockFontKind font, int referenceWidth);

inline constexpr std::uint32_t kPixelWhite = 0xFFFFFF;
inline constexpr std::uint32_t kPixelBlack = 0x000000;
inline constexpr std::uint32_t kPixelLightGrey = 0xC0C0C0;
inline constexpr std::uint32_t kPixelGrey = 0x7F7F7F;
