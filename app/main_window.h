// The main window: creation and the handling of its messages.
#pragma once

#include "records/app_state.h"

inline constexpr const char* kMainWindowTitle = "Tunari Odelix";
inline constexpr int kCloseButtonSize = 12;

// Creates and shows the main window; false when no window can be made.
bool CreateMainWindow(AppState& state);
// Once the main window is gone: the class goes with the icon and brush it
// holds, so that the next start registers it anew with its own.
void UnregisterMainClass();

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
