// The rows of the text table and the table itself: the texts the program
// shows in its windows and boxes, in German and English (ui/text_catalogue
// holds them, and the other texts the user is shown).
#pragma once

#include <array>
#include <cstdint>
#include <string>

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
