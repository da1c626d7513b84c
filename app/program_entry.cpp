/*
 * Picks the window or the command-line batch by the first name: no names or a leading --window run
 * the window, anything else the batch. StartNames runs nothing itself; it only puts the option in
 * front, for ProgramEntry to recognise.
 */
#include "app/program_entry.h"

#include <ostream>

#include "app/command_line.h"
#include "app/window_mode.h"
#include "platform/api/win_api.h"

namespace {

constexpr DWORD kWindows95Major = 3;
constexpr DWORD kWindows95Minor = 95;

} // namespace

bool IsWindows95OrLater(DWORD version)
{
    const DWORD major = version & 0xFF;
    const DWORD minor = (version >> 8) & 0xFF;
    // For example, 0x5F03 is 3.95 and passes, 0x0A03 is 3.10 and does not, and 0x0004 is 4.0 and
    // passes whatever its minor.
    return major > kWindows95Major || (major == kWindows95Major && minor >= kWindows95Minor);
}

void ReadSystemVersion(AppState& state)
{
    state.longFileNames = IsWindows95OrLater(GetVersion()) ? kFlagOn : kFlagOff;
}

std::vector<std::string> StartNames(std::vector<std::string> names, const std::function<bool()>& canReport)
{
    if (!names.empty() && names.front() != kWindowOption && !canReport())
        names.insert(names.begin(), std::string(kWindowOption));
    return names;
}

int ProgramEntry(AppState& state, std::vector<std::string> names, Report& report)
{
    ReadSystemVersion(state);
    if (!names.empty() && names.front() == kWindowOption) {
        state.windowFiles.assign(names.begin() + 1, names.end());
        return RunWindowMode(state, report);
    }
    if (!names.empty()) {
        state.commandNames = std::move(names);
        RunCommandLineBatch(state, report);
        return CommandLineExitStatus(state);
    }
    return RunWindowMode(state, report);
}
