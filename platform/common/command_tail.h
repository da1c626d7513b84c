// How Windows hands a program its command line, and how the line's
// arguments are read.
#pragma once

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

// The command tail of a whole command line (as GetCommandLine gives it): what
// follows the program's name and the blanks after it.  The name is quoted, up
// to the next quote, or runs to the first blank or tab (as the C runtime of
// Windows hands WinMain its command line).
std::string_view CommandTail(std::string_view commandLine);

} // namespace platform
