// Command-line mode: the named files converted without a window.
#pragma once

#include <string>
#include <vector>

#include "app/report.h"
#include "records/app_state.h"

// Splits a command tail as the system passes it (one string) into names.
// A tail without double quotes splits at blanks and nowhere else: two blanks
// in a row or a closing blank give an empty name.  A tail with quotes, as
// Explorer, "Send to" and a drop on the program's icon pass long names, is
// read by the standard Windows rules (platform::SplitWindowsCommandLine).
std::vector<std::string> SplitCommandTail(const std::string& tail);

// Converts each of state.commandNames in order; each refused or failed file
// gets one line on report.
void RunCommandLineBatch(AppState& state, Report& report);

// 0 when every file converted, 1 when some were refused and none failed,
// 2 when any failed.
int CommandLineExitStatus(const AppState& state);
