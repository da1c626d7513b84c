// On Linux the window mode is a module of its own, loaded only when the
// window opens, so that command-line mode maps none of the window system's
// libraries (SDL, X11, FreeType and what they bring).  It is installed
// beside the program.
#pragma once

#include "app/report.h"

#include "records/app_state.h"

inline constexpr const char* kWindowModuleName = "odelix-window.so";
inline constexpr const char* kWindowModuleEntry = "OdelixRunWindowMode";

// The module's one entry: RunWindowMode() as it is inside the module.
using WindowModuleEntry = int (*)(AppState& state, Report& report);
