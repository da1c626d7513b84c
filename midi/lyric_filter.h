// The stream walk of a conversion: a Standard MIDI File in, the same file
// without lyric events out, every other event at its own time.
#pragma once

#include <cstdint>

#include "midi/byte_streams.h"
#include "records/file_outcome.h"

enum class FilterEnd : std::uint8_t {
    Complete,      // every declared track read and written
    FormatRefused, // format 2 or higher; nothing read after the format byte
    Damaged,       // the source breaks the file layout; see damage
    ReadFailed,    // the system could not read the source
};

struct FilterResult {
    FilterEnd end = FilterEnd::Complete;
    bool markerFound = false;
    Damage damage = Damage::None;
    std::uint64_t damageOffset = 0;
    unsigned track = 0;
};

// The buffer size the copy's writer needs for a reader of readBufferSize.
std::size_t CopyBufferSizeFor(std::size_t readBufferSize);

// Reads in to the end of its last declared track and writes the copy to out,
// whose buffers must be CopyBufferSizeFor(in.BufferSize()) or larger;
// the data of every removed lyric event goes to lyrics when it is given.
// Write failures are left in the writers for the caller to check.
FilterResult FilterLyrics(ByteReader& in, ByteWriter& out, ByteWriter* lyrics);
