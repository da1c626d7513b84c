// The times a file system keeps for a file.
#pragma once

#include <string>
#include <vector>

// Waits until the last change of each file (its change time, which no
// program can set) lies more than seconds in the past; false when that
// takes more than seconds + 5.
bool WaitUntilUnchangedFor(const std::vector<std::string>& paths, int seconds);
