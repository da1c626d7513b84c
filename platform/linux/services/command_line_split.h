// How a Windows command line is read on POSIX: its arguments, and where the
// program it names is found.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/command_tail.h"

namespace platform {

// The program file for a name: a name with a '/' is a path as it stands,
// any other the first regular, executable file of that name in a folder of
// PATH.  Nothing when there is none.
std::optional<std::string> FindProgram(std::string_view name);

} // namespace platform
