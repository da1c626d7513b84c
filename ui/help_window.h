// The help and information window: the program explained in the current
// language, beside the main window until it is closed.
#pragma once

#include "records/app_state.h"

inline constexpr int kHelpWidth = 400;
inline constexpr int kHelpHeight = 340;
inline constexpr int kHelpCloseButtonId = 1001;

// Opens the window, or retitles and raises it when it is open already.
void OpenHelpWindow(AppState& state);
void CloseHelpWindow(AppState& state);
// At shutdown, once the window is closed.
void UnregisterHelpClass();

LRESULT CALLBACK HelpWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PaintHelpWindow(const AppState& state, HDC dc);
