// The maker's provenance marker and the search for it in meta event data.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Tunari's files carry this in a meta event: a copyright notation followed by
// the maker's name.  Compared byte for byte, case and all.
inline constexpr std::string_view kProvenanceMarker = "(C)Tunari";

// Finds the marker in the data of one event, fed in pieces as it streams by.
class MarkerSearch {
public:
    // Starts on a new event's data: a marker never spans two events.
    void Restart() { matched_ = 0; }

    // True once the marker has been seen in the data fed since Restart().
    bool Feed(std::span<const std::uint8_t> bytes);

private:
    std::size_t matched_ = 0;
};
