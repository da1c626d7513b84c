// The window's place and the options, kept in the profile between runs.
#pragma once

#include <cstdint>

#include "records/app_state.h"

inline constexpr const char* kSettingsSection = "Tunari Odelix";

// A place or size for the 16-bit fields of the window's place: a value
// beyond their range gives the nearest one they hold, never a wrapped one.
std::int16_t Coordinate16(std::int64_t value);

void LoadSettings(AppState& state);
void SaveSettings(const AppState& state);
// Takes the main window's place as it is now, then saves.
void SaveSettingsWithPlace(AppState& state);
