// Where the program starts: command-line mode or the window.
#pragma once

#include "app/report.h"
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "records/app_state.h"

// Opens the window even with files named after it, which it then converts
// as one drop.
inline constexpr std::string_view kWindowOption = "--window";

// Whether a version as GetVersion gives it (major version in the low byte,
// minor in the next) is Windows 95 or later: a major version above 3, or 3
// with a minor of 95 or more, as Windows 95 reports itself.
bool IsWindows95OrLater(DWORD version);

// Sets what the system version decides (long file names).
void ReadSystemVersion(AppState& state);

// The names a start runs with.  A start with file names converts them on
// the command line, silently but for what it writes to standard error; when
// it has nowhere to write (canReport false: no console and no standard
// handle, as when Explorer starts the program for files dropped on its
// icon) it is taken as a --window start with the same files, so that the
// window shows the count and the boxes.  canReport is asked only then.
std::vector<std::string> StartNames(std::vector<std::string> names, const std::function<bool()>& canReport);

// Runs the program for the given file names (each one whole name) and
// returns its exit status.  With names it converts them silently, reporting
// refused and failed files on report; without, it runs the window.
int ProgramEntry(AppState& state, std::vector<std::string> names, Report& report);
