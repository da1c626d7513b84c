// The main window's face: icon, title, subtitle and the panel with its
// three message lines; the progress and the batch result drawn at once.
#pragma once

#include <string>

#include "records/app_state.h"

inline constexpr const char* kProgressWord = "konvertiere: ";
// A name this wide or wider is shortened on the progress line.
inline constexpr int kProgressNameLimit = 221;

void PaintMainFace(const AppState& state, HDC dc);
// Shows the file being converted (its name after the last separator), with
// the share of it done when share is 0 to 100.
void ShowProgress(AppState& state, const std::string& path, int share = -1);
void ShowBatchResult(AppState& state, int convertedCount);
