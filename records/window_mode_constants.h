// What the window mode's parts name alike: the main window's class, which
// a second start looks for to hand its files over, the id its close button
// sends as a command, and the exit status of a start that cannot open the
// window.
#pragma once

inline constexpr const char* kMainWindowClass = "OdelixMainWindow";
inline constexpr int kCloseButtonId = 1;
inline constexpr int kNoWindowExitStatus = 2;
