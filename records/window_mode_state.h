// The state the window procedures serve while window mode runs.  A window
// procedure is called by the system with a fixed signature, so it finds the
// program's state here; everything else is handed the state explicitly.
#pragma once

#include "records/app_state.h"

// nullptr outside window mode.
AppState* WindowModeState();
void SetWindowModeState(AppState* state);
