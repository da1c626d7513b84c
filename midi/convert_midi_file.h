// The conversion of one file: the source streamed into a copy without lyric
// events, kept or refused by the format and provenance tests.
#pragma once

#include <string>

#include "records/app_state.h"

// Writes the copy to destinationPath (and, with extractLyrics on, the removed
// lyrics to the same path ending in "txt").  The outcome goes to
// state.lastOutcome and raises one of convertedCount, refusedCount and
// failedCount.  Only a converted file changes what stands at the destination.
void ConvertMidiFile(AppState& state, const std::string& sourcePath, const std::string& destinationPath);

// The path of the lyric text file for a copy's path.
std::string LyricTextPath(const std::string& destinationPath);
