/*
 * Reads and edits profile text by two routes that share the same tests for headers, entries and
 * names. Reading walks the bytes once through ForEachLine and copies out the entries or names
 * asked for. Changing goes through Parse, then Change on the lines, then Serialized, which puts
 * the mark and the line endings back. Both routes must cut lines alike, so ForEachLineOfText and
 * ParseText have to be changed together.
 */
#include "platform/common/profile_text.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/common/ascii_case.h"
#include "platform/common/profile_encoding.h"

namespace platform::profile {

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The result is a view into the same characters, so it lasts only as long as they do; a text of
// blanks alone gives an empty view.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The name of a "[Section]" line.
std::optional<std::string_view> SectionName(std::string_view text)
{
    text = Trimmed(text);
    if (text.empty() || text.front() != '[')
        return std::nullopt;
    text.remove_prefix(1);
    const std::size_t close = text.find(']');
    // A header without ']' runs to the end of its line, and what follows the first ']' is ignored:
    // "[ Fonts ] x" gives "Fonts". "[]" is still a header, with an empty name.
    if (close != std::string_view::npos)
        text = text.substr(0, close);
    return Trimmed(text);
}

struct EntryLine {
    std::string_view key;
    std::string_view value;
};

// The key and value of a "key=value" line; comments, headers and lines
// without '=' are no entries.
std::optional<EntryLine> EntryOf(std::string_view text)
{
    const std::string_view trimmed = Trimmed(text);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[')
        return std::nullopt;
    // The first '=' divides the line, so a value may hold more of them: "a = b=c" gives the key
    // "a" and the value "b=c".
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return EntryLine {Trimmed(trimmed.substr(0, equals)), Trimmed(trimmed.substr(equals + 1))};
}

// Takes off one pair of quotes and keeps the blanks inside them. The size test keeps a lone quote,
// which is both first and last character, from counting as a pair.
std::string_view Unquoted(std::string_view value)
{
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

// The lines of one section: its header and the lines up to the next header.
struct SectionRange {
    std::size_t header;
    // One past the section's last line: the index of the next header, or the number of lines.
    std::size_t end;
};

// The index of the first header at or after from, or the number of lines when there is none, which
// callers use as the end of the last section.
std::size_t NextHeader(const Text& profile, std::size_t from)
{
    while (from < profile.lines.size() && !SectionName(profile.lines[from].text))
        ++from;
    return from;
}

// The first section of the name at or after from. Its range stops at the next header even when
// that one repeats the name, so sections of one name are never merged.
std::optional<SectionRange> FindSection(const Text& profile, std::string_view name, std::size_t from = 0)
{
    for (std::size_t i = NextHeader(profile, from); i < profile.lines.size(); i = NextHeader(profile, i + 1)) {
        if (SameName(*SectionName(profile.lines[i].text), name))
            return SectionRange {i, NextHeader(profile, i + 1)};
    }
    return std::nullopt;
}

std::optional<std::size_t> FindKey(const Text& profile, SectionRange section, std::string_view key)
{
    for (std::size_t i = section.header + 1; i < section.end; ++i) {
        const auto entry = EntryOf(profile.lines[i].text);
        if (entry && SameName(entry->key, key))
            return i;
    }
    return std::nullopt;
}

bool IsBlankLine(const Line& line)
{
    return Trimmed(line.text).empty();
}

// A line that lines are added after needs a whole line ending first.
void EndLine(Line& line, std::string_view ending)
{
    // Lines are split at "\n" alone, so after no ending or a lone "\r" an added line would be read
    // back as part of this one.
    if (line.ending.empty())
        line.ending = ending;
    else if (line.ending == "\r")
        line.ending = "\r\n";
}

void EndLastLine(Text& profile)
{
    if (!profile.lines.empty())
        EndLine(profile.lines.back(), profile.ending);
}

void RemoveSection(Text& profile, SectionRange section)
{
    std::size_t begin = section.header;
    // A section that was last takes the blank lines that set it off along.
    if (section.end == profile.lines.size()) {
        while (begin > 0 && IsBlankLine(profile.lines[begin - 1]))
            --begin;
    }
    profile.lines.erase(profile.lines.begin() + begin, profile.lines.begin() + section.end);
}

// Keeps the first spelling met and drops later ones that differ only in case. The list stays in
// the order of the file, at the cost of a search through it for each name.
template <typename Name> void AddDistinct(std::vector<Name>& names, std::string_view name)
{
    for (std::string_view known : names) {
        if (SameName(known, name))
            return;
    }
    names.emplace_back(name);
}

// Calls visit with the text of each line, without its ending, while it
// returns true.  The lines are those Parse makes.
template <typename Visit> void ForEachLineOfText(std::string_view contents, Visit visit)
{
    while (!contents.empty()) {
        const std::size_t newline = contents.find('\n');
        std::string_view line = contents.substr(0, newline);
        // The npos case needs its own branch: npos + 1 wraps to 0, nothing would be removed and
        // the loop would not end.
        contents.remove_prefix(newline == std::string_view::npos ? contents.size() : newline + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!visit(line))
            return;
    }
}

// The same over a file's bytes, after their mark.
template <typename Visit> void ForEachLine(std::string_view contents, Visit visit)
{
    const std::string_view mark = MarkOf(contents);
    contents.remove_prefix(mark.size());
    // The converted text is a temporary that is gone once this call ends, so visit must copy what
    // it wants to keep.
    if (mark == kUtf16Mark)
        ForEachLineOfText(FromUtf16(contents), visit);
    else
        ForEachLineOfText(contents, visit);
}

// The lines of a text without its mark.
Text ParseText(std::string_view contents)
{
    Text profile;
    // The first line that ends in a newline sets the ending for added lines; a file without a
    // newline keeps the default "\n".
    bool styleKnown = false;
    std::size_t start = 0;
    while (start < contents.size()) {
        const std::size_t newline = contents.find('\n', start);
        Line line;
        if (newline == std::string::npos) {
            line.text = std::string(contents.substr(start));
            start = contents.size();
            // A carriage return that ends the file ends its last line.
            if (!line.text.empty() && line.text.back() == '\r') {
                line.text.pop_back();
                line.ending = "\r";
            }
        } else {
            std::size_t end = newline;
            // The endings are views of string literals and the text is copied, so the lines do not
            // depend on contents, which may be a temporary.
            line.ending = "\n";
            if (end > start && contents[end - 1] == '\r') {
                --end;
                line.ending = "\r\n";
            }
            line.text = std::string(contents.substr(start, end - start));
            start = newline + 1;
            if (!styleKnown) {
                profile.ending = line.ending;
                styleKnown = true;
            }
        }
        profile.lines.push_back(std::move(line));
    }
    return profile;
}

} // namespace

Text Parse(std::string_view contents)
{
    const std::string_view mark = MarkOf(contents);
    contents.remove_prefix(mark.size());
    Text profile = mark == kUtf16Mark ? ParseText(FromUtf16(contents)) : ParseText(contents);
    // MarkOf returns one of the constants or an empty view, not a piece of contents, so the mark
    // may outlive the bytes it was found in.
    profile.mark = mark;
    return profile;
}

std::string Serialized(const Text& profile)
{
    std::string text;
    // Each line brings its own ending, so a file that mixes them keeps the mix.
    for (const Line& line : profile.lines) {
        text += line.text;
        text += line.ending;
    }
    if (profile.mark == kUtf16Mark)
        return std::string(kUtf16Mark) + ToUtf16(text);
    return std::string(profile.mark) + text;
}

std::optional<std::vector<Entry>> SectionEntries(std::string_view contents, std::string_view section)
{
    // Stays empty until the header is found, which tells a missing section (nothing) from one
    // without entries (an empty list).
    std::optional<std::vector<Entry>> entries;
    ForEachLine(contents, [&](std::string_view line) {
        if (const auto name = SectionName(line)) {
            // The first section of the name is the one; the next header ends it.
            if (entries)
                return false;
            if (SameName(*name, section))
                entries.emplace();
        } else if (entries) {
            if (const auto entry = EntryOf(line))
                entries->push_back({std::string(entry->key), std::string(Unquoted(entry->value))});
        }
        return true;
    });
    return entries;
}

std::vector<std::string> SectionNames(std::string_view contents)
{
    std::vector<std::string> names;
    ForEachLine(contents, [&](std::string_view line) {
        if (const auto name = SectionName(line))
            AddDistinct(names, *name);
        return true;
    });
    return names;
}

std::optional<std::string_view> Value(const std::vector<Entry>& entries, std::string_view key)
{
    for (const Entry& entry : entries) {
        if (SameName(entry.key, key))
            return entry.value;
    }
    return std::nullopt;
}

std::vector<std::string_view> KeyNames(const std::vector<Entry>& entries)
{
    std::vector<std::string_view> keys;
    for (const Entry& entry : entries)
        AddDistinct(keys, entry.key);
    return keys;
}

std::uint32_t LeadingInteger(std::string_view value)
{
    value = Trimmed(value);
    bool negative = false;
    if (!value.empty() && (value.front() == '-' || value.front() == '+')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    std::uint32_t result = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            break;
        result = result * 10u + static_cast<std::uint32_t>(c - '0');
    }
    // Negation wraps as well: "-12abc" gives 4294967284, which is -12 once taken as a signed
    // 32-bit number. Text without leading digits gives 0.
    return negative ? 0u - result : result;
}

bool Change(Text& profile, std::string_view section, const char* key, const char* value)
{
    // A null key removes the section whatever value is. The search repeats because a later section
    // of the same name, hidden until then by the first, would otherwise come into effect.
    if (key == nullptr) {
        bool changed = false;
        while (const auto found = FindSection(profile, section)) {
            RemoveSection(profile, *found);
            changed = true;
        }
        return changed;
    }

    const auto found = FindSection(profile, section);
    if (value == nullptr) {
        if (!found)
            return false;
        bool changed = false;
        SectionRange range = *found;
        // Repeated keys go too, or the next one would take the place of the one removed. The end
        // moves down with each erased line so that the range does not reach into the next section.
        while (const auto line = FindKey(profile, range, key)) {
            profile.lines.erase(profile.lines.begin() + *line);
            --range.end;
            changed = true;
        }
        return changed;
    }

    if (!found) {
        // The last line must be closed before anything is added, or the new header would become
        // part of it.
        EndLastLine(profile);
        if (!profile.lines.empty() && !IsBlankLine(profile.lines.back()))
            profile.lines.push_back({"", profile.ending});
        std::string header = "[";
        header.append(section);
        header += ']';
        profile.lines.push_back({std::move(header), profile.ending});
        profile.lines.push_back({std::string(key) + "=" + value, profile.ending});
        return true;
    }

    if (const auto line = FindKey(profile, *found, key)) {
        Line& existing = profile.lines[*line];
        // The key keeps the file's spelling, while blanks around it and quotes around the old
        // value go: `Size = "5"` set to 5 becomes `Size=5`, which counts as a change. FindKey
        // returns only lines that are entries, so EntryOf has a result here.
        std::string text = std::string(EntryOf(existing.text)->key) + "=" + value;
        if (text == existing.text)
            return false;
        existing.text = std::move(text);
        return true;
    }

    std::size_t after = found->end;
    while (after > found->header + 1 && IsBlankLine(profile.lines[after - 1]))
        --after;
    EndLine(profile.lines[after - 1], profile.ending);
    profile.lines.insert(profile.lines.begin() + after, {std::string(key) + "=" + value, profile.ending});
    return true;
}

// Null counts as having no break, since Change takes a null key or value as an order to remove.
bool HasLineBreak(const char* text)
{
    return text != nullptr && std::strpbrk(text, "\r\n") != nullptr;
}

} // namespace platform::profile
