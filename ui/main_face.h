// The main window's face: icon, title, subtitle and the panel with its
// three message lines; the progress and the batch result drawn at once.
#pragma once

#include <string>

#include "core/app_state.h"

inline constexpr const char* kProgressWord = "konvertiere: ";
// A name this wide or wider is shortened on the progress line.
inline constexpr int kProgressNameLimit = 221;

void PaintMainFace(const AppState& state, HDC dc);
// Shows the file about to be converted (its name after the last separator).
void ShowProgress(AppState& state, const std::string& path);
void ShowBatchResult(AppState& state, int convertedCount);
