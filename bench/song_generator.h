// Lyric-rich Standard MIDI Files of a chosen size for the bench, written
// straight to disk so that the bench itself stays small in memory.
#pragma once

#include <cstdint>
#include <filesystem>

struct SongShape {
    std::uint64_t targetBytes = 0;
    // Bytes of each lyric event's text; 0 for short syllables of 1 to 3.
    std::uint32_t lyricBytes = 0;
};

// A format 1 file of three tracks, about shape.targetBytes long, the maker's
// marker first in track 1: a lyric before every two-note chord, running
// status, controllers and now and then a system exclusive message.
void GenerateSong(const std::filesystem::path& path, const SongShape& shape);

// A format 1 file of three tracks, about targetBytes long, the marker first:
// a random mix of channel messages under running status where a sequencer
// would use it, delta times of one to three bytes, lyrics and other meta
// events and system exclusive messages.
void GenerateRandomMix(const std::filesystem::path& path, std::uint64_t targetBytes);
