// libFuzzer target for the profile: every input is taken as the user's
// win.ini.  The program's own write must succeed, read back as written,
// and leave every other section and key reading as before.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/win_profile.h"

namespace {

namespace fs = std::filesystem;

// Inputs are at most 4096 bytes, so every list and value fits.
constexpr DWORD kListSize = 1 << 13;
constexpr const char* kSection = "Tunari Odelix";

[[noreturn]] void Violation(const char* what)
{
    std::fprintf(stderr, "odelix_profile_fuzz: invariant violated: %s\n", what);
    std::abort();
}

void Require(bool holds, const char* what)
{
    if (!holds)
        Violation(what);
}

const fs::path& ConfigFolder()
{
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / ("odelix-profile-fuzz-" + std::to_string(getpid()));
        fs::create_directories(path / "odelix");
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
        return path;
    }();
    return folder;
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The NUL-separated names GetProfileString lists.
std::vector<std::string> Names(const char* section)
{
    std::vector<char> buffer(kListSize);
    const DWORD length = GetProfileString(section, nullptr, "", buffer.data(), kListSize);
    std::vector<std::string> names;
    for (std::size_t at = 0; at < length;) {
        const std::string name(buffer.data() + at);
        names.push_back(name);
        at += name.size() + 1;
    }
    return names;
}

// Every value the profile gives, by lower-case section and key.
std::map<std::pair<std::string, std::string>, std::string> Everything()
{
    std::map<std::pair<std::string, std::string>, std::string> values;
    std::vector<char> buffer(kListSize);
    for (const std::string& section : Names(nullptr)) {
        for (const std::string& key : Names(section.c_str())) {
            const DWORD length = GetProfileString(section.c_str(), key.c_str(), "", buffer.data(), kListSize);
            values.emplace(std::pair {Lower(section), Lower(key)}, std::string(buffer.data(), length));
        }
    }
    return values;
}

// Names and values are NUL-terminated texts: a NUL in the file cannot be
// told apart from the end of one.  In a file saved as UTF-16 that is a unit
// of zero, not a zero byte.
bool HoldsNul(std::string_view text)
{
    if (!text.starts_with("\xFF\xFE"))
        return text.find('\0') != std::string_view::npos;
    for (std::size_t at = 2; at + 1 < text.size(); at += 2) {
        if (text[at] == '\0' && text[at + 1] == '\0')
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (HoldsNul(text))
        return 0;
    const fs::path profile = ConfigFolder() / "odelix" / "win.ini";
    std::ofstream(profile, std::ios::binary | std::ios::trunc).write(text.data(), std::streamsize(text.size()));

    auto expected = Everything();
    Require(WriteProfileString(kSection, "x", "-123") == TRUE, "the write succeeds");
    expected[{Lower(kSection), "x"}] = "-123";
    Require(static_cast<int>(GetProfileInt(kSection, "x", 10)) == -123, "the value reads back");
    Require(Everything() == expected, "everything else reads as before");

    Require(WriteProfileString(kSection, "x", nullptr) == TRUE, "the deletion succeeds");
    Require(GetProfileInt(kSection, "x", 10) == 10, "a deleted key gives the default");

    for (const auto& entry : fs::directory_iterator(ConfigFolder() / "odelix"))
        Require(entry.path().filename() == "win.ini", "no temporary file is left");
    return 0;
}
