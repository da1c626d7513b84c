#include "app/program_entry.h"

#include <ostream>

#include "app/command_line.h"
#include "app/window_mode.h"
#include "platform/win_api.h"

namespace {

constexpr DWORD kLongNamesMinorVersion = 95;

DWORD MinorVersion(DWORD version)
{
    return (version >> 8) & 0xFF;
}

} // namespace

void ReadSystemVersion(AppState& state)
{
    state.longFileNames = MinorVersion(GetVersion()) >= kLongNamesMinorVersion ? kFlagOn : kFlagOff;
}

int ProgramEntry(AppState& state, std::vector<std::string> names, std::ostream& report)
{
    ReadSystemVersion(state);
    if (!names.empty()) {
        state.commandNames = std::move(names);
        RunCommandLineBatch(state, report);
        return CommandLineExitStatus(state);
    }
    return RunWindowMode(state, report);
}
