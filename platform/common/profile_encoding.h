// The encodings a profile file may be saved in, told by the byte-order mark
// it begins with: none (the 8-bit text as it stands), UTF-8's, or UTF-16
// little-endian's (what Notepad calls "Unicode").  A file is read as UTF-8
// and written back in the encoding it came in.
#pragma once

#include <string>
#include <string_view>

namespace platform::profile {

inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
inline constexpr std::string_view kUtf16Mark = "\xFF\xFE";

// The mark the bytes begin with, or "".
std::string_view MarkOf(std::string_view bytes);

// The text after a UTF-16 mark in UTF-8: a unit that is no character
// gives U+FFFD, an odd last byte is dropped.
std::string FromUtf16(std::string_view bytes);
// UTF-8 text as UTF-16 little-endian, without a mark: each byte that is not
// well-formed UTF-8 gives U+FFFD.
std::string ToUtf16(std::string_view utf8);

} // namespace platform::profile
