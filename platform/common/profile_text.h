// A profile's text (a WIN.INI-style file of [sections] and key=value lines)
// and the changes WriteProfileString makes to it, every other byte kept as
// it was.  Both platform sides write their profile files through it, so
// that a file is always replaced whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ProfileLine {
    std::string text;        // without its ending
    std::string_view ending; // "\n", "\r\n", "\r" at the end, or "" for a last line without one
};

struct ProfileText {
    std::vector<ProfileLine> lines;
    std::string_view ending = "\n"; // for lines added here: the first line's
};

ProfileText ParseProfile(const std::string& contents);
std::string JoinProfile(const ProfileText& profile);

std::string_view TrimmedBlanks(std::string_view text);

// The key's value in the section (either compared without letter case),
// without the quotes around it; nothing when it is not there.
std::optional<std::string> ProfileValue(const ProfileText& profile, std::string_view section, std::string_view key);
// The sections' names, and the keys of one section, each once.
std::vector<std::string_view> ProfileSections(const ProfileText& profile);
std::vector<std::string_view> ProfileKeys(const ProfileText& profile, std::string_view section);

// Applies one WriteProfileString change: a null key removes the section, a
// null value the key; false when nothing changed.
bool ChangeProfile(ProfileText& profile, std::string_view section, const char* key, const char* value);

// Whether a text holds CR or LF, which would make lines the caller never
// wrote.
bool HasLineBreak(const char* text);

} // namespace platform
