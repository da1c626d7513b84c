// A second converter, for the tests alone: the whole file in memory, one
// event after another, written to be checked by reading rather than for
// speed.  It shares no code with midi/; the tests compare the two.
#pragma once

#include <cstdint>
#include <vector>

#include "records/file_outcome.h"

namespace oracle {

using Bytes = std::vector<unsigned char>;

enum class Outcome : std::uint8_t { Converted, FormatRefused, NotMakerFile, Damaged };

struct PlainResult {
    Outcome outcome = Outcome::Converted;
    Bytes copy;   // the copy as far as it was written; whole when Converted
    Bytes lyrics; // the data of the removed lyric events, in file order
    // For Damaged: what is wrong, the source offset where it shows, and the
    // 1-based track (0 for the file header).
    Damage damage = Damage::None;
    std::uint64_t damageOffset = 0;
    unsigned track = 0;
};

PlainResult PlainConvert(const Bytes& source, bool unrestricted);

} // namespace oracle
