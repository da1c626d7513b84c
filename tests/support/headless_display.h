// Driving the headless display from a test: input made up by the test, and
// what the display shows.
#pragma once

#include <string>
#include <vector>

#include "platform/api/win_user.h"
#include "platform/linux/headless/headless_backend.h"

namespace platform::headless {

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
// Where an item of a menu opened at (x, y) stands on the screen, and where
// the submenu of an item opens, as the menu lays them out away from the
// screen's edges.
RECT MenuItemOnScreen(HMENU menu, int position, int x, int y);
POINT SubmenuOrigin(HMENU menu, int position, int x, int y);

// Writes a picture as a PNG file.
bool WritePng(const Picture& picture, const std::string& path);

} // namespace platform::headless
