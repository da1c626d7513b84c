// The text table and the composite texts built from it after a batch.
#include <string>

#include <gtest/gtest.h>

#include "records/app_state.h"
#include "ui/text_table.h"

namespace {

// Gives each test a fresh state with the complete table. The language is only an index into that
// table, so it can be set after the build.
AppState StateIn(std::uint8_t language)
{
    AppState state;
    BuildTextTable(state);
    state.language = language;
    return state;
}

const std::string& Cell(const AppState& state, TextRow row, std::uint8_t language)
{
    return state.textTable[static_cast<std::size_t>(row)][language];
}

// The writable twin of the function above. It lets a test replace a single text in its own state
// and see how the composite texts react.
std::string& Cell(AppState& state, TextRow row, std::uint8_t language)
{
    return state.textTable[static_cast<std::size_t>(row)][language];
}

// The row of help line n, counted from 1.
TextRow HelpLine(int n)
{
    return static_cast<TextRow>(static_cast<int>(TextRow::HelpLine1) + n - 1);
}

// The expected indents are half of what remains when the count and its noun, without the verb, are
// taken from the headline's length. In English that is 36 characters less 6 for "1 file", giving
// 15; in German 43 less 10 for "12 Dateien" is 33, giving 16. Centring the whole second line would
// give other numbers.
TEST(RefusalMessage, CentresTheCountUnderTheHeadline)
{
    const std::string german = "Es werden nur TUNARI Midi-Files unterst\xFCtzt";
    const std::string english = "Only Tunari midi files are supported";
    struct Case {
        std::uint8_t language;
        int refused;
        std::string expected;
    };
    const Case cases[] = {
        {kGerman, 1, german + "\r\r" + std::string(18, ' ') + "1 Datei abgelehnt"},
        {kEnglish, 1, english + "\r\r" + std::string(15, ' ') + "1 file refused"},
        {kGerman, 12, german + "\r\r" + std::string(16, ' ') + "12 Dateien abgelehnt"},
        {kEnglish, 12, english + "\r\r" + std::string(14, ' ') + "12 files refused"},
    };
    for (const Case& c : cases) {
        const AppState state = StateIn(c.language);
        EXPECT_EQ(RefusalMessage(state, c.refused), c.expected)
            << "language " << int {c.language} << ", " << c.refused << " refused";
    }
}

TEST(RefusalMessage, NeverIndentsBelowZeroWhenTheCountIsWiderThanTheHeadline)
{
    AppState state = StateIn(kEnglish);
    // A headline shorter than the count line: the indent must not wrap around.
    Cell(state, TextRow::OnlyMakerFiles, kEnglish) = "No";
    // "12 files" has 8 characters against 2 in the headline. The difference of -6 has to end as no
    // indent, not as a huge unsigned count of blanks.
    EXPECT_EQ(RefusalMessage(state, 12), "No\r\r12 files refused");
    // Odd difference: the half is truncated.
    Cell(state, TextRow::OnlyMakerFiles, kEnglish) = "abcdefghi"; // 9 - 6 = 3
    // Half of 3 is 1, hence the single blank before the count.
    EXPECT_EQ(RefusalMessage(state, 1), "abcdefghi\r\r 1 file refused");
}

// The three lines are compared exactly, blanks included. The English singular ends its second line
// with a blank while the plural doesn't, so tidying either text in the table would fail here. The
// case of 100 shows that the count isn't held to a fixed width.
TEST(ConvertedSummary, SingularAndPluralLines)
{
    struct Case {
        std::uint8_t language;
        int converted;
        std::array<std::string, 3> expected;
    };
    const Case cases[] = {
        {kEnglish, 1, {"... done", "1 smf converted and ", "moved to the \"No_lyric\" directory"}},
        {kEnglish, 3, {"... done", "3 smfs converted and", "moved to the \"No_lyric\" directory"}},
        {kGerman, 1, {"... fertig", "1 SMF konvertiert und in das", "\"No_lyric\"-Verzeichnis verschoben"}},
        {kGerman, 2, {"... fertig", "2 SMFs konvertiert und in das", "\"No_lyric\"-Verzeichnis verschoben"}},
        {kGerman, 100, {"... fertig", "100 SMFs konvertiert und in das", "\"No_lyric\"-Verzeichnis verschoben"}},
    };
    for (const Case& c : cases) {
        const AppState state = StateIn(c.language);
        EXPECT_EQ(ConvertedSummary(state, c.converted), c.expected)
            << "language " << int {c.language} << ", " << c.converted << " converted";
    }
}

TEST(TextTable, UmlautsAreSingleWindows1252Bytes)
{
    const AppState state = StateIn(kGerman);
    const std::string& subtitle = Cell(state, TextRow::Subtitle, kGerman);
    // In UTF-8 the umlaut would take two bytes and the size would be 31. The size is asserted, not
    // just expected, because the next checks index into the text.
    ASSERT_EQ(subtitle.size(), 30u);
    EXPECT_EQ(static_cast<unsigned char>(subtitle[1]), 0xFCu);
    EXPECT_EQ(subtitle.substr(2), "r Tunari Standard Midi Files");
    // An escape directly before a hex-digit letter ("Hier\xFC" "ber").
    // clang-format off
    EXPECT_EQ(Cell(state, HelpLine(14), kGerman),
              "konvertieren, findet die Konvertierung nicht statt. Hier\xFC" "ber");
    // clang-format on
    // No text may hold UTF-8 sequences.
    for (const auto& row : state.textTable)
        for (const std::string& text : row)
            EXPECT_EQ(text.find("\xC3"), std::string::npos) << text;
}

TEST(TextTable, QuotesAndBordersAreKept)
{
    const AppState state = StateIn(kGerman);
    EXPECT_EQ(Cell(state, TextRow::MovedLine, kGerman), "\"No_lyric\"-Verzeichnis verschoben");
    EXPECT_EQ(Cell(state, TextRow::MovedLine, kEnglish), "moved to the \"No_lyric\" directory");
    // The plural texts carry their own leading blank, which separates noun from count in a line
    // like "3 smfs converted and".
    EXPECT_EQ(Cell(state, TextRow::ConvertedMany, kGerman).front(), ' ');
    EXPECT_EQ(Cell(state, TextRow::ConvertedMany, kEnglish).front(), ' ');
    EXPECT_EQ(Cell(state, HelpLine(13), kGerman).back(), ' ');
}

TEST(TextTable, HelpLinesOfEachLanguageKeepTheirOwnRows)
{
    const AppState state = StateIn(kGerman);
    // Pins both ends of the help block: rows 15 to 35, with the last one closing the table.
    // HelpLine counts from the first of these, so a row inserted before the block shows up here.
    EXPECT_EQ(static_cast<int>(TextRow::HelpLine1), 15);
    EXPECT_EQ(static_cast<int>(TextRow::HelpLine21), kTextRowCount - 1);

    EXPECT_EQ(Cell(state, TextRow::HelpLine20, kEnglish), "Copyright (C) 1998-2026 Tunari. All rights reserved.");
    EXPECT_EQ(Cell(state, TextRow::HelpLine20, kGerman), "");
    EXPECT_EQ(Cell(state, TextRow::HelpLine21, kGerman), "Copyright (C) 1998-2026 Tunari. Alle Rechte vorbehalten.");
    EXPECT_EQ(Cell(state, TextRow::HelpLine21, kEnglish), "");

    EXPECT_EQ(Cell(state, HelpLine(18), kEnglish), "e-mail to support@tunari.com. No Hotline support is provided!");
    EXPECT_EQ(Cell(state, TextRow::HelpLine19, kGerman), "support@tunari.de. Hotline-Service ist nicht vorgesehen!");

    for (int row = static_cast<int>(TextRow::HelpLine1); row <= static_cast<int>(TextRow::HelpLine19); ++row) {
        const std::string& line = state.textTable[row][kGerman];
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "row " << row;
    }
}

TEST(TextTable, SiteAddressesAreSecureUrls)
{
    const AppState state = StateIn(kGerman);
    // rfind with start position 0 can match only at the very beginning, so it serves as a prefix
    // test.
    for (std::uint8_t language : {kGerman, kEnglish})
        EXPECT_EQ(Cell(state, TextRow::SiteUrl, language).rfind("https://", 0), 0u)
            << Cell(state, TextRow::SiteUrl, language);
}

TEST(TextTable, TextFollowsTheCurrentLanguage)
{
    AppState state = StateIn(kGerman);
    EXPECT_EQ(Text(state, TextRow::DoneLine), "... fertig");
    EXPECT_EQ(Text(state, TextRow::AppTitle), "Tunari Odelix");
    // Changing the language is enough to change what Text returns; the table isn't built again.
    state.language = kEnglish;
    EXPECT_EQ(Text(state, TextRow::DoneLine), "... done");
    // Comparing addresses shows that Text hands out the table's own string and not a copy.
    EXPECT_EQ(&Text(state, TextRow::HelpLine21), &state.textTable[kTextRowCount - 1][kEnglish]);
}

} // namespace
