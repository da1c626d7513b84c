// The program with its window: start-up, the message loop and shutdown.
#pragma once

#include "app/report.h"

#include "records/app_state.h"

// Builds everything and opens the main window; false (with the reason in
// the last error) when no window can be shown.
bool StartWindowMode(AppState& state);
class WindowInstance;

// Handles messages until an exit is requested; takes the instance's claim
// when it comes free.
void RunMessageLoop(AppState& state, WindowInstance* instance = nullptr);
// Stores the window's place and the options and releases what start-up made.
void ShutDown(AppState& state);

// All three; returns the exit status.  Without a display it says so on
// `report` and returns kNoWindowExitStatus.
int RunWindowMode(AppState& state, Report& report);
