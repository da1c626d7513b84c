// A display without a screen, for tests: the program's windows draw into
// frames that stay in memory, and input is made up by the test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/api/win_user.h"

namespace platform::headless {

// The pixels of a window as the display shows them, border included;
// 0x00RRGGBB.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// Makes the headless display the one the window system opens.  Call before
// any window exists; the screen is width by height pixels.
void Use(int screenWidth = 1024, int screenHeight = 768);

// Input, queued for the window system to take as it pumps its messages.
void MoveMouse(int x, int y);
void PressMouse(int x, int y, bool right = false);
void ReleaseMouse(int x, int y, bool right = false);
void Click(int x, int y, bool right = false);
// Presses a left button at `from`, moves to `to` and lets go there.
void Drag(int fromX, int fromY, int toX, int toY);
void PressKey(unsigned virtualKey, bool alt = false);
// Drops files on the window as a drag source does; false, and nothing
// dropped, when the window tells the source that it takes no files.
bool DropFiles(HWND topLevel, const std::vector<std::string>& files);
void RequestClose(HWND topLevel);

// What the display shows of a top-level window (empty when none).
Picture Shown(HWND topLevel);
// Whether the display shows the window now, and where it stands.
bool IsShown(HWND topLevel);
bool ShownAt(HWND topLevel, int& x, int& y);
bool IsTopmost(HWND topLevel);
// Called with every picture the display is given, as it is given.
void OnPresent(std::function<void(HWND topLevel, const Picture& picture)> observer);

// Where an item of a menu opened at (x, y) stands on the screen, and where
// the submenu of an item opens, as the menu lays them out away from the
// screen's edges.
RECT MenuItemOnScreen(HMENU menu, int position, int x, int y);
POINT SubmenuOrigin(HMENU menu, int position, int x, int y);

// Writes a picture as a PNG file.
bool WritePng(const Picture& picture, const std::string& path);

} // namespace platform::headless
