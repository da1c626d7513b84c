// The text of a profile (WIN.INI) as the profile services read and change
// it: "[Section]" headers, "key=value" entries and everything else kept as
// it stands, line endings and the file's encoding included.  Names match
// without regard to ASCII case; where a section or key occurs twice the
// first counts.  Both platform sides write their profile files through it,
// each replacing a file whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::profile {

struct Line {
    std::string text;        // without its ending
    std::string_view ending; // "\n", "\r\n", "\r" for a last line ended so, or ""
};

struct Text {
    std::vector<Line> lines;
    std::string_view ending = "\n"; // of the first line; for lines added
    std::string_view mark;          // the file's byte-order mark, see profile_encoding.h
};

// ---- reading: one pass over the file's bytes, keeping only what is asked
// (a UTF-16 file is made UTF-8 first)

struct Entry {
    std::string key;   // as the file spells it
    std::string value; // trimmed, without the quotes around it
};

// The entries of a section, in the file's order; nothing when the file has
// no such section.
std::optional<std::vector<Entry>> SectionEntries(std::string_view contents, std::string_view section);
// The distinct names of the sections.
std::vector<std::string> SectionNames(std::string_view contents);
// The value of the first entry of key, and the distinct keys; the views
// point into entries.
std::optional<std::string_view> Value(const std::vector<Entry>& entries, std::string_view key);
std::vector<std::string_view> KeyNames(const std::vector<Entry>& entries);
// A value read as GetProfileInt reads it: an optional sign and the decimal
// digits that lead, wrapping as unsigned arithmetic does.
std::uint32_t LeadingInteger(std::string_view value);
// Names as the profile compares them: without regard to ASCII case.
bool SameName(std::string_view a, std::string_view b);

// ---- changing: every line kept as it stands

// The file's bytes as lines of UTF-8 or 8-bit text, and those lines as the
// file's bytes again.
Text Parse(std::string_view contents);
std::string Serialized(const Text& text);

// Applies one WriteProfileString change: a null key removes the section, a
// null value the key.  False when the text stays as it was.
bool Change(Text& text, std::string_view section, const char* key, const char* value);

// Whether a name or value holds CR or LF, which would make lines the caller
// never wrote; WriteProfileString refuses it.
bool HasLineBreak(const char* text);

} // namespace platform::profile
