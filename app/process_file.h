// The per-file procedure: name filter, output folder and naming.
#pragma once

#include <string>

#include "records/app_state.h"

inline constexpr const char* kOutputFolderName = "no_Lyric";

// The names one source path gives.
struct OutputNames {
    std::string baseName;   // the name after the last separator, less ".mid"
    std::string sourceDir;  // up to and including the last separator
    std::string outputDir;  // sourceDir + "no_Lyric"
    std::string outputPath; // outputDir, a separator, baseName + ".mid"
};

// Whether path ends in ".mid", in any case.
bool HasMidExtension(const std::string& path);

// The outcome of a name chosen by the user that does not end in ".mid".
inline FileOutcome PassedOver()
{
    FileOutcome outcome;
    outcome.reason = OutcomeReason::NotMidFile;
    return outcome;
}

// The output names for a path that ends in ".mid".
OutputNames OutputNamesFor(const std::string& path);

// The long form of path, or empty when the system cannot give one.
std::string LongFileName(const std::string& path);

// Converts path into "no_Lyric" beside it when it ends in ".mid"; passes
// any other name over.  The outcome lands in state.lastOutcome.
void ProcessFile(AppState& state, const std::string& path);
