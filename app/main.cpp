/*
 * Answers the help and version options on standard output, and otherwise hands the arguments, with
 * a fresh AppState and standard error for reports, to ProgramEntry, whose result is the exit
 * status.
 */
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "app/program_entry.h"

#ifndef ODELIX_VERSION
#define ODELIX_VERSION "0.0.0"
#endif

namespace {

constexpr std::string_view kUsage =
    "Usage: odelix [FILE.mid]...\n"
    "Copies Tunari's MIDI files without their lyric events.\n"
    "\n"
    "Each named file whose name ends in \".mid\" gets a copy in the folder\n"
    "\"no_Lyric\" beside it; other names are passed over. Files of format 2\n"
    "or higher and files without Tunari's copyright marker are refused.\n"
    "Without files, the window opens; files dropped on it are converted.\n"
    "\n"
    "Exit status: 0 all converted, 1 some refused, 2 some could not be\n"
    "converted (each refused or failed file is named on standard error).\n";

} // namespace

int main(int argc, char** argv)
{
    // The program's own name is skipped; with argc 0 there is none, and the range stays empty
    // instead of beginning past its end.
    std::vector<std::string> names(argv + (argc > 0 ? 1 : 0), argv + argc);
    // An option counts at any position: "a.mid --help" prints the usage and converts nothing.
    for (const std::string& name : names) {
        if (name == "--help" || name == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (name == "--version") {
            std::cout << "odelix " ODELIX_VERSION "\n";
            return 0;
        }
    }
    AppState state;
    return ProgramEntry(state, std::move(names), std::cerr);
}
