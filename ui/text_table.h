// The text table that the windows and boxes read, filled from the text
// catalogue (ui/text_catalogue.h), and the composite texts that follow a
// batch.
#pragma once

#include <array>
#include <string>

#include "records/app_state.h"
#include "records/text_rows.h"

// Fills state.textTable.
void BuildTextTable(AppState& state);

// The text of a row in the current language.
const std::string& Text(const AppState& state, TextRow row);

// Face lines 3 to 5 after a batch that converted n files (n >= 1).
std::array<std::string, 3> ConvertedSummary(const AppState& state, int n);

// The summary box's text for n refused files (n >= 1).
std::string RefusalMessage(const AppState& state, int n);
