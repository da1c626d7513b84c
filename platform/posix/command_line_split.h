// How a Windows command line is read on POSIX: its arguments, and where the
// program it names is found.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The arguments of a command line as a Windows program receives them: blanks
// and tabs separate them, double quotes group and are dropped, "" inside
// quotes is a quote, and backslashes are literal unless they come before a
// quote, where each pair gives one and an odd one left over makes the quote
// literal.  A quote never closed runs to the end.
std::vector<std::string> SplitWindowsCommandLine(std::string_view line);

// The program file for a name: a name with a '/' is a path as it stands,
// any other the first regular, executable file of that name in a folder of
// PATH.  Nothing when there is none.
std::optional<std::string> FindProgram(std::string_view name);

} // namespace platform
