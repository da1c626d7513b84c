// The program entry on Windows: the command tail as the system passes it,
// read in UTF-16 so that no name is bent to the ANSI code page.  A start
// with file names and nowhere to write (files dropped on the icon) opens
// the window with them.
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program_entry.h"
#include "app/usage.h"
#include "platform/common/command_tail.h"
#include "platform/windows/standard_output.h"
#include "platform/windows/wide_text.h"
#include "records/app_state.h"

int main()
{
    const std::string line = platform::Narrow(GetCommandLineW());
    const std::string tail(platform::CommandTail(line));
    std::vector<std::string> names;
    if (!tail.empty())
        names = SplitCommandTail(tail);
    for (const std::string& name : names) {
        if (name == "--help" || name == "-h" || name == "--version") {
            platform::StandardOutput out(STD_OUTPUT_HANDLE);
            out << (name == "--version" ? kVersionLine : kUsage);
            out.flush();
            return 0;
        }
    }
    names = StartNames(std::move(names), platform::CanWriteStandardError);
    platform::StandardOutput errors(STD_ERROR_HANDLE);
    StreamReport report(errors);
    AppState state;
    return ProgramEntry(state, std::move(names), report);
}
