#include "midi/provenance.h"

#include <array>

namespace {

// For each count of marker bytes matched, how many are still matched after
// a mismatch (the longest proper prefix that is also a suffix).
constexpr auto kFallback = [] {
    std::array<std::size_t, kProvenanceMarker.size() + 1> fallback {};
    std::size_t length = 0;
    for (std::size_t i = 1; i < kProvenanceMarker.size(); ++i) {
        while (length > 0 && kProvenanceMarker[i] != kProvenanceMarker[length])
            length = fallback[length];
        if (kProvenanceMarker[i] == kProvenanceMarker[length])
            ++length;
        fallback[i + 1] = length;
    }
    return fallback;
}();

} // namespace

bool MarkerSearch::Feed(std::span<const std::uint8_t> bytes)
{
    for (std::uint8_t byte : bytes) {
        if (matched_ == kProvenanceMarker.size())
            return true;
        const auto c = static_cast<char>(byte);
        while (matched_ > 0 && c != kProvenanceMarker[matched_])
            matched_ = kFallback[matched_];
        if (c == kProvenanceMarker[matched_])
            ++matched_;
    }
    return matched_ == kProvenanceMarker.size();
}
