/*
 * Keeps the options and the window's place as keys in one section of the user's profile. Loading
 * brings each value into the form the state expects, so a missing or odd entry still gives a
 * usable setting. The two directions differ: unrestrictedMode is read but not written back, and
 * the window's size is taken into the state but not saved.
 */
#include "app/settings.h"

#include <algorithm>
#include <string>

#include "platform/api/win_api.h"
#include "ui/text_table.h"

namespace {

constexpr INT kDefaultX = 10;
constexpr INT kDefaultY = 10;
constexpr INT kDefaultNotOnTop = 1;
constexpr INT kDefaultExtractLyrics = 1;
constexpr INT kDefaultLanguage = 0;
constexpr INT kDefaultUnrestricted = 0;

UINT ReadKey(const char* key, INT fallback)
{
    return GetProfileInt(kSettingsSection, key, fallback);
}

// A place read as the signed number the profile holds.
std::int16_t ReadCoordinate(const char* key, INT fallback)
{
    // The profile call returns unsigned, so a stored -5 arrives as 4294967291. The cast makes it
    // -5 again; without it the clamp would give 32767.
    return Coordinate16(static_cast<INT>(ReadKey(key, fallback)));
}

Flag ReadFlag(const char* key, INT fallback)
{
    return ReadKey(key, fallback) != 0 ? kFlagOn : kFlagOff;
}

void WriteKey(const char* key, const std::string& value)
{
    WriteProfileString(kSettingsSection, key, value.c_str());
}

// ReadFlag takes any number but 0 as on, so "-1" reads back as kFlagOn.
std::string FlagText(Flag flag)
{
    return flag ? "-1" : "0";
}

} // namespace

std::int16_t Coordinate16(std::int64_t value)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, INT16_MIN, INT16_MAX));
}

void LoadSettings(AppState& state)
{
    state.windowX = ReadCoordinate("x", kDefaultX);
    state.windowY = ReadCoordinate("y", kDefaultY);
    state.notOnTop = ReadFlag("h", kDefaultNotOnTop);
    state.extractLyrics = ReadFlag("e", kDefaultExtractLyrics);
    // Only the low 8 bits count; a value that names no language is German.
    const auto language = static_cast<std::uint8_t>(ReadKey("l", kDefaultLanguage) & 0xFF);
    state.language = language == kEnglish ? kEnglish : kGerman;
    state.unrestrictedMode = ReadFlag("s", kDefaultUnrestricted);
    // Has to follow both reads, as it overrules the stored "e". The next save then writes that key
    // as off.
    if (!state.unrestrictedMode)
        state.extractLyrics = kFlagOff;
}

void SaveSettings(const AppState& state)
{
    WriteKey("x", std::to_string(state.windowX));
    WriteKey("y", std::to_string(state.windowY));
    WriteKey("h", FlagText(state.notOnTop));
    WriteKey("e", FlagText(state.extractLyrics));
    WriteKey("l", std::to_string(state.language));
}

void SaveSettingsWithPlace(AppState& state)
{
    RECT place {};
    // When the window's place cannot be read, the values already in the state are saved instead.
    if (GetWindowRect(state.mainWindow, &place)) {
        state.windowX = Coordinate16(place.left);
        state.windowY = Coordinate16(place.top);
        state.windowWidth = Coordinate16(std::int64_t(place.right) - place.left);
        state.windowHeight = Coordinate16(std::int64_t(place.bottom) - place.top);
    }
    SaveSettings(state);
}
