// What the program says about itself when asked.
#pragma once

#include <string_view>

#ifndef ODELIX_VERSION
// Used only when the build defines no version. A definition has to be a quoted literal, because
// kVersionLine joins it to its neighbours at compile time.
#define ODELIX_VERSION "0.0.0"
#endif

// The folder name and the ending are spelled out, so a change to kOutputFolderName or
// HasMidExtension needs one here too.
inline constexpr std::string_view kUsage =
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

inline constexpr std::string_view kVersionLine = "odelix " ODELIX_VERSION "\n";
