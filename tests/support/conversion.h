// Runs one conversion on bytes in a fresh folder and collects what it left.
#pragma once

#include <optional>

#include "midi/lyric_filter.h"
#include "records/app_state.h"
#include "tests/support/temp_folder.h"

struct ConversionRun {
    FileOutcome outcome;
    AppState state;
    std::optional<Bytes> copy;              // the file at the destination, if any
    std::optional<Bytes> text;              // the lyric text file, if any
    std::vector<std::string> outputEntries; // what the output folder holds
};

struct ConversionOptions {
    bool unrestricted = false;
    bool exportLyrics = false;
    bool hookOnEachBuffer = false;     // a hook that lets the reading go on, as the window's
    std::optional<Bytes> existingCopy; // a destination that stands there before
    std::optional<Bytes> existingText;
};

// What the stream walk alone left for a source.
struct WalkRun {
    FilterResult result;
    Bytes copy;   // as far as it was written
    Bytes lyrics; // only with the lyrics asked for
};

// The stream walk on source with the reader's buffers of readBufferSize,
// and with or without a writer for the removed lyrics.
WalkRun WalkWithReadBuffer(const Bytes& source, std::size_t readBufferSize, bool exportLyrics = false);

// The copy that the stream walk writes for source with the reader's buffers
// of readBufferSize; empty unless the walk completes.
Bytes FilterWithReadBuffer(const Bytes& source, std::size_t readBufferSize);

// Converts source (written to "song.mid") into "no_Lyric/song.mid".  Fails
// the test if the source changes.
ConversionRun RunConversion(const Bytes& source, const ConversionOptions& options = {});
