// The Windows-1252 code page, the program's 8-bit text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The Unicode character of a Windows-1252 byte; the five bytes the code
// page leaves undefined give U+FFFD.
char32_t Cp1252ToUnicode(unsigned char byte);

// UTF-8 text as Windows-1252: each character outside the code page, and
// each byte that is not well-formed UTF-8, becomes '?'.
std::string Utf8ToCp1252(std::string_view utf8);

// The well-formed UTF-8 sequence at text[at]: its length, with its code
// point in `c`; 0 when the bytes there are not a well-formed sequence
// (Unicode 15, table 3-7: no overlongs, no surrogates, nothing above
// U+10FFFF).
std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t& c);
// Appends the UTF-8 sequence of code point c (at most U+10FFFF).
void AppendUtf8(std::string& text, char32_t c);

// Windows-1252 text as UTF-8 (for the display's window titles).
std::string Cp1252ToUtf8(std::string_view text);

} // namespace platform
