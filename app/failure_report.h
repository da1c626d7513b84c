// The box that names the dropped files that could not be converted.
#pragma once

#include <string>
#include <vector>

#include "records/app_state.h"

// How many failures the box names one by one; the rest it counts.
inline constexpr std::size_t kListedFailures = 10;

std::string FailureMessage(const AppState& state, const std::vector<FailedFile>& failures);

// A file system name as the program's 8-bit text shows it, on one line:
// its control characters as visible escapes.
std::string ShownName(const std::string& fileSystemName);
