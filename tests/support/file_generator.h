// Standard MIDI files made up from a seed: what sequencers commonly write
// mixed with what they rarely write, and files cut or broken at any place.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/temp_folder.h"

struct GeneratedFile {
    std::string name; // tells the seed
    Bytes bytes;
};

// The same seed gives the same file.
GeneratedFile GenerateFile(std::uint32_t seed);
