// The state a window of the program serves.  A window procedure is called
// by the system with a fixed signature, so each window is handed its state
// at creation (CreateWindowEx's lpParam) and keeps it in its user data.
#pragma once

#include "records/app_state.h"

// For a window procedure, at the top: keeps the state that WM_NCCREATE
// brings and gives the window's state for every message from then on;
// nullptr for the messages that Windows sends before (WM_GETMINMAXINFO).
inline AppState* WindowState(HWND window, UINT message, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
        SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    return reinterpret_cast<AppState*>(GetWindowLongPtr(window, GWLP_USERDATA));
}
