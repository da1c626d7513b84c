/*
 * Splits a command line into arguments by the Windows quoting rules, and cuts the program name off
 * its front. SplitWindowsCommandLine gives the first word no special treatment, while CommandTail
 * ends a quoted name at the next quote, whether or not a backslash precedes it.
 */
#include "platform/common/command_tail.h"

#include <utility>

namespace platform {

std::vector<std::string> SplitWindowsCommandLine(std::string_view line)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (!quoted && (c == ' ' || c == '\t')) {
            if (inArgument) {
                arguments.push_back(std::move(current));
                // A moved-from string has no specified content, so it is emptied before reuse.
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        // Set before the character is examined, so that "" alone still yields an empty argument.
        inArgument = true;
        if (c == '\\') {
            std::size_t count = 0;
            while (i < line.size() && line[i] == '\\') {
                ++count;
                ++i;
            }
            if (i < line.size() && line[i] == '"') {
                current.append(count / 2, '\\');
                if (count % 2 == 1) {
                    current += '"';
                    ++i;
                }
                // An even run leaves the quote to act on the next turn.
            } else {
                current.append(count, '\\');
            }
            continue;
        }
        if (c == '"') {
            // Quoting continues after a doubled quote: "a"" b" is the single argument a" b.
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                current += '"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    // An unclosed quote simply ends with the line.
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

std::string_view CommandTail(std::string_view commandLine)
{
    std::size_t i = 0;
    if (!commandLine.empty() && commandLine[0] == '"') {
        // A quoted program name runs to the next quote, whatever it holds,
        // and the tail starts right after it.
        const auto close = commandLine.find('"', 1);
        i = close == std::string_view::npos ? commandLine.size() : close + 1;
    } else {
        while (i < commandLine.size() && commandLine[i] != ' ' && commandLine[i] != '\t')
            ++i;
    }
    while (i < commandLine.size() && (commandLine[i] == ' ' || commandLine[i] == '\t'))
        ++i;
    // The result points into the caller's text, which must outlive it.
    return commandLine.substr(i);
}

} // namespace platform
