#include "app/command_line.h"

#include "app/outcome_text.h"
#include "app/process_file.h"
#include "platform/common/command_tail.h"
#include "platform/common/shown_names.h"

std::vector<std::string> SplitCommandTail(const std::string& tail)
{
    if (tail.find('"') != std::string::npos)
        return platform::SplitWindowsCommandLine(tail);
    std::vector<std::string> names;
    std::string::size_type start = 0;
    for (auto blank = tail.find(' '); blank != std::string::npos; blank = tail.find(' ', start)) {
        names.push_back(tail.substr(start, blank - start));
        start = blank + 1;
    }
    names.push_back(tail.substr(start));
    return names;
}

void RunCommandLineBatch(AppState& state, Report& report)
{
    for (const std::string& name : state.commandNames) {
        // A name the user gave that is not taken is said, without changing
        // the exit status; the blanks between names give none.
        if (!HasMidExtension(name)) {
            if (!name.empty())
                report << "odelix: " << platform::TerminalName(name) << ": " << DescribeOutcome(PassedOver()) << '\n';
            continue;
        }
        ProcessFile(state, name);
        const FileResult result = state.lastOutcome.result;
        if (result == FileResult::Refused || result == FileResult::Failed) {
            // A name's controls are quoted, so that it can neither work the
            // terminal nor begin a line of its own.
            FileOutcome shown = state.lastOutcome;
            shown.subject = platform::TerminalName(shown.subject);
            report << "odelix: " << platform::TerminalName(name) << ": " << DescribeOutcome(shown) << '\n';
        }
    }
    report.Flush();
}

int CommandLineExitStatus(const AppState& state)
{
    if (state.failedCount > 0)
        return 2;
    if (state.refusedCount > 0)
        return 1;
    return 0;
}
