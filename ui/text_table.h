// Every text the program shows in its windows and boxes, in German and
// English, and the composite texts that follow a batch.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct AppState;

enum class TextRow : std::uint8_t {
    AppTitle,
    Subtitle,
    DropHint1,
    DropHint2,
    DropHint3,
    DoneLine,
    ConvertedOne,
    ConvertedMany,
    MovedLine,
    OnlyMakerFiles,
    OneFile,
    ManyFiles,
    RefusedSuffix,
    SiteUrl,
    HelpTitle,
    HelpLine1, // HelpLine1 to HelpLine19 are the help window's lines
    HelpLine19 = HelpLine1 + 18,
    HelpLine20,
    HelpLine21,
};

inline constexpr int kTextRowCount = 36;
inline constexpr int kLanguageCount = 2;
inline constexpr std::uint8_t kGerman = 0;
inline constexpr std::uint8_t kEnglish = 1;

// Rows by language: column 0 German, column 1 English; Windows-1252 bytes.
using TextTable = std::array<std::array<std::string, kLanguageCount>, kTextRowCount>;

// Fills state.textTable.
void BuildTextTable(AppState& state);

// The text of a row in the current language.
const std::string& Text(const AppState& state, TextRow row);

// Face lines 3 to 5 after a batch that converted n files (n >= 1).
std::array<std::string, 3> ConvertedSummary(const AppState& state, int n);

// The summary box's text for n refused files (n >= 1).
std::string RefusalMessage(const AppState& state, int n);
