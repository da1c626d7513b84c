// File names on a terminal line and in a box: controls quoted or escaped,
// every other name as it is.
#include <gtest/gtest.h>

#include "app/failure_report.h"
#include "platform/common/shown_names.h"

namespace {

// One table row. The label in what only names the row in a failure message; name goes in and shown
// must come out, byte for byte, so a row may hold bytes that are not valid UTF-8.
struct NameCase {
    const char* what;
    std::string name;
    std::string shown;
};

// A name without controls comes back unquoted, even with blanks or a quote in it. One control is
// enough to split the whole name into '...' runs for plain text and $'...' runs for controls: x,
// CR, LF gives 'x'$'\r\n'. Controls without a letter escape are written as three octal digits, and
// U+009B has both its bytes written so, \302\233.
TEST(TerminalName, QuotesControlsAsTheShellReadsThemAndLeavesEveryOtherNameAlone)
{
    // clang-format off
    const NameCase cases[] = {
        {"plain", "song.mid", "song.mid"},
        {"blank and quote, no control", "it's a song.mid", "it's a song.mid"},
        {"UTF-8 letters", "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC.mid", "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC.mid"},
        {"Latin-1 letters, not UTF-8", "Gr\xF6\xDF" "e.mid", "Gr\xF6\xDF" "e.mid"},
        {"empty", "", ""},
        {"a title change", "a\x1B]0;owned\a.mid", "'a'$'\\033'']0;owned'$'\\a''.mid'"},
        {"a line of its own", "x\nodelix: y.mid: converted", "'x'$'\\n''odelix: y.mid: converted'"},
        {"controls in a row, at the end", "x\r\n", "'x'$'\\r\\n'"},
        {"a control first", "\x1B" "c.mid", "$'\\033''c.mid'"},
        {"the C escapes", "\a\b\t\n\v\f\r", "$'\\a\\b\\t\\n\\v\\f\\r'"},
        {"DEL", "a\x7F", "'a'$'\\177'"},
        {"a quote beside a control", "it's\t.mid", "'it'\\''s'$'\\t''.mid'"},
        {"C1 as UTF-8 (U+009B)", "\xC2\x9B" "2J.mid", "$'\\302\\233''2J.mid'"},
        {"a lone C1 byte", "a\x9B" "2J", "'a'$'\\233''2J'"},
        {"a C1 byte after a cut sequence", "\xE2\x82", "'\xE2'$'\\202'"},
        {"U+00A0, past C1", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
    };
    // clang-format on
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::TerminalName(c.name), c.shown);
    }
}

// Tab, CR and LF get their letter escapes, other controls two hex digits. Bytes from 0x80 up pass
// unchanged, since here they are code page letters. The NUL row gives its length, 7, because a
// string built from the bare literal would end before the NUL.
TEST(VisibleControls, ShowsEachControlOfTheBoxTextAsAnEscape)
{
    // clang-format off
    const NameCase cases[] = {
        {"plain", "song.mid", "song.mid"},
        {"code page letters", "Gr\xF6\xDF" "e \x80.mid", "Gr\xF6\xDF" "e \x80.mid"},
        {"a forged line", "a\r\nAll 3 files were converted.", "a\\r\\nAll 3 files were converted."},
        {"tab, ESC, DEL, NUL", std::string("\t\x1B[2J\x7F\0", 7), "\\t\\x1B[2J\\x7F\\x00"},
    };
    // clang-format on
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::VisibleControls(c.name), c.shown);
    }
    // A C1 control in a UTF-8 name has no place in the code page.
    EXPECT_EQ(ShownName("a\xC2\x9B"
                        "b\x1B"),
              "a?b\\x1B");
}

} // namespace
