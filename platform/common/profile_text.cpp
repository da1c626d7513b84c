#include "platform/common/profile_text.h"

#include <cstring>
#include <utility>

#include "platform/common/ascii_case.h"

namespace platform {
namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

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

void AddDistinct(std::vector<std::string_view>& names, std::string_view name)
{
    for (std::string_view known : names) {
        if (SameName(known, name))
            return;
    }
    names.push_back(name);
}

} // namespace

std::string_view TrimmedBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

ProfileText ParseProfile(const std::string& contents)
{
    ProfileText profile;
    bool styleKnown = false;
    std::size_t start = 0;
    while (start < contents.size()) {
        const std::size_t newline = contents.find('\n', start);
        ProfileLine line;
        if (newline == std::string::npos) {
            line.text = contents.substr(start);
            start = contents.size();
            // A carriage return that ends the file ends its last line.
            if (!line.text.empty() && line.text.back() == '\r') {
                line.text.pop_back();
                line.ending = "\r";
            }
        } else {
            std::size_t end = newline;
            line.ending = "\n";
            if (end > start && contents[end - 1] == '\r') {
                --end;
                line.ending = "\r\n";
            }
            line.text = contents.substr(start, end - start);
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

std::string JoinProfile(const ProfileText& profile)
{
    std::string text;
    for (const ProfileLine& line : profile.lines) {
        text += line.text;
        text += line.ending;
    }
    return text;
}

namespace {

// The name of a "[Section]" line.
std::optional<std::string_view> SectionName(std::string_view text)
{
    text = TrimmedBlanks(text);
    if (text.empty() || text.front() != '[')
        return std::nullopt;
    text.remove_prefix(1);
    const std::size_t close = text.find(']');
    if (close != std::string_view::npos)
        text = text.substr(0, close);
    return TrimmedBlanks(text);
}

struct Entry {
    std::string_view key;
    std::string_view value;
};

// The key and value of a "key=value" line; comments, headers and lines
// without '=' are no entries.
std::optional<Entry> EntryOf(std::string_view text)
{
    const std::string_view trimmed = TrimmedBlanks(text);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[')
        return std::nullopt;
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return Entry {TrimmedBlanks(trimmed.substr(0, equals)), TrimmedBlanks(trimmed.substr(equals + 1))};
}

std::string_view Unquoted(std::string_view value)
{
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

// The lines of one section: its header and the lines up to the next header.
struct SectionRange {
    std::size_t header;
    std::size_t end;
};

std::size_t NextHeader(const ProfileText& profile, std::size_t from)
{
    while (from < profile.lines.size() && !SectionName(profile.lines[from].text))
        ++from;
    return from;
}

std::optional<SectionRange> FindSection(const ProfileText& profile, std::string_view name, std::size_t from = 0)
{
    for (std::size_t i = NextHeader(profile, from); i < profile.lines.size(); i = NextHeader(profile, i + 1)) {
        if (SameName(*SectionName(profile.lines[i].text), name))
            return SectionRange {i, NextHeader(profile, i + 1)};
    }
    return std::nullopt;
}

std::optional<std::size_t> FindKey(const ProfileText& profile, SectionRange section, std::string_view key)
{
    for (std::size_t i = section.header + 1; i < section.end; ++i) {
        const auto entry = EntryOf(profile.lines[i].text);
        if (entry && SameName(entry->key, key))
            return i;
    }
    return std::nullopt;
}

bool IsBlankLine(const ProfileLine& line)
{
    return TrimmedBlanks(line.text).empty();
}

// A line that lines are added after needs a whole line ending first.
void EndLine(ProfileLine& line, std::string_view ending)
{
    if (line.ending.empty())
        line.ending = ending;
    else if (line.ending == "\r")
        line.ending = "\r\n";
}

void EndLastLine(ProfileText& profile)
{
    if (!profile.lines.empty())
        EndLine(profile.lines.back(), profile.ending);
}

void RemoveSection(ProfileText& profile, SectionRange section)
{
    std::size_t begin = section.header;
    // A section that was last takes the blank lines that set it off along.
    if (section.end == profile.lines.size()) {
        while (begin > 0 && IsBlankLine(profile.lines[begin - 1]))
            --begin;
    }
    profile.lines.erase(profile.lines.begin() + begin, profile.lines.begin() + section.end);
}

} // namespace

std::optional<std::string> ProfileValue(const ProfileText& profile, std::string_view section, std::string_view key)
{
    const auto found = FindSection(profile, section);
    if (!found)
        return std::nullopt;
    const auto line = FindKey(profile, *found, key);
    if (!line)
        return std::nullopt;
    return std::string(Unquoted(EntryOf(profile.lines[*line].text)->value));
}

std::vector<std::string_view> ProfileSections(const ProfileText& profile)
{
    std::vector<std::string_view> names;
    for (const ProfileLine& line : profile.lines) {
        if (const auto name = SectionName(line.text))
            AddDistinct(names, *name);
    }
    return names;
}

std::vector<std::string_view> ProfileKeys(const ProfileText& profile, std::string_view section)
{
    std::vector<std::string_view> keys;
    if (const auto found = FindSection(profile, section)) {
        for (std::size_t i = found->header + 1; i < found->end; ++i) {
            if (const auto entry = EntryOf(profile.lines[i].text))
                AddDistinct(keys, entry->key);
        }
    }
    return keys;
}

bool ChangeProfile(ProfileText& profile, std::string_view section, const char* key, const char* value)
{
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
        while (const auto line = FindKey(profile, range, key)) {
            profile.lines.erase(profile.lines.begin() + *line);
            --range.end;
            changed = true;
        }
        return changed;
    }

    if (!found) {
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
        ProfileLine& existing = profile.lines[*line];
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

bool HasLineBreak(const char* text)
{
    return text != nullptr && std::strpbrk(text, "\r\n") != nullptr;
}

} // namespace platform
