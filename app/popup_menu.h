// The pop-up menu of the main window and the commands it sends.
#pragma once

#include "records/app_state.h"
#include "records/menu_commands.h"

// Builds the menu with its German labels and its first marks.
void BuildPopupMenu(AppState& state);
// Carries out the command with this id (the close button's included).
void RunCommand(AppState& state, WORD id);
