// The window's place and the options, kept in the profile between runs.
#pragma once

#include "core/app_state.h"

inline constexpr const char* kSettingsSection = "Tunari Odelix";

void LoadSettings(AppState& state);
void SaveSettings(const AppState& state);
// Takes the main window's place as it is now, then saves.
void SaveSettingsWithPlace(AppState& state);
