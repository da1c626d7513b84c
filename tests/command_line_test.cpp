// Command-line mode: splitting a command tail, and the batch with its report.
#include <sstream>

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app/outcome_text.h"
#include "app/program_entry.h"
#include "platform/common/command_tail.h"
#include "tests/support/smf.h"
#include "tests/support/temp_folder.h"

using namespace smf;

namespace {

using Names = std::vector<std::string>;

#if defined(_WIN32)
// The reason expected for the missing file in the batch test below. On Windows it is asked of
// SystemErrorText, so that the test does not depend on the wording of the system's message.
const std::string kNotFoundText = SystemErrorText(ERROR_FILE_NOT_FOUND);
#else
const std::string kNotFoundText = "No such file or directory";
#endif

// Covers tails without any quote. Every single blank ends a name there, so two in a row leave an
// empty name between them and a blank at the end leaves an empty last one. A tab is part of the
// name.
TEST(SplitCommandTail, SplitsAtEveryBlankAndNowhereElse)
{
    struct Case {
        const char* tail;
        Names names;
    };
    const Case cases[] = {
        {"a.mid b.mid c.txt", {"a.mid", "b.mid", "c.txt"}},
        {"first.mid second.mid third.mid", {"first.mid", "second.mid", "third.mid"}},
        {"single.mid", {"single.mid"}},
        {"a.mid ", {"a.mid", ""}},
        {"a.mid  b.mid", {"a.mid", "", "b.mid"}},
        {"tab\there.mid", {"tab\there.mid"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandTail(c.tail), c.names) << c.tail;
}

// Explorer, "Send to" and a drop on the program's icon quote long names.
TEST(SplitCommandTail, ReadsAQuotedTailByTheWindowsRules)
{
    struct Case {
        const char* tail;
        Names names;
    };
    // A quote anywhere in the tail changes the rules for all of it: tabs separate too, and a run
    // of blanks counts as one separator, so no empty name arises between two files. Only a pair of
    // quotes standing alone gives an empty name. Inside quotes a doubled quote stands for one, two
    // backslashes before the closing quote for one backslash, and a missing closing quote lets the
    // name run to the end.
    const Case cases[] = {
        {"\"my song.mid\"", {"my song.mid"}},
        {"\"C:\\My Music\\a b.mid\" plain.mid", {"C:\\My Music\\a b.mid", "plain.mid"}},
        {"\"a.mid\"  \"b.mid\"", {"a.mid", "b.mid"}},
        {"\"a.mid\"\tb.mid", {"a.mid", "b.mid"}},
        {"x\"y z\".mid", {"xy z.mid"}},
        {"\"say \"\"hi\"\".mid\"", {"say \"hi\".mid"}},
        {"\"open end.mid", {"open end.mid"}},
        {"\"C:\\Music\\\\\" next.mid", {"C:\\Music\\", "next.mid"}},
        {"a.mid \"\"", {"a.mid", ""}},
        {"\"a b.mid\"\t\"\"", {"a b.mid", ""}},
        {"\"\"", {""}},
        {"\"\" a.mid", {"", "a.mid"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandTail(c.tail), c.names) << c.tail;
}

// The tail starts after the program name and the blanks and tabs behind it. A quoted program name
// ends at its closing quote, even when text follows directly, as in the x.mid case. Blanks at the
// end of the tail are kept, and they matter: SplitCommandTail makes an empty name of one.
TEST(CommandTail, IsWhatFollowsTheProgramName)
{
    struct Case {
        const char* line;
        const char* tail;
    };
    const Case cases[] = {
        {"odelix.exe a.mid", "a.mid"},
        {"\"C:\\Program Files\\Odelix\\odelix.exe\" \"a b.mid\" c.mid", "\"a b.mid\" c.mid"},
        {"odelix.exe", ""},
        {"\"C:\\odelix.exe\"", ""},
        {"odelix.exe  \t a.mid ", "a.mid "},
        {"\"C:\\a dir\\odelix.exe\"x.mid", "x.mid"},
        {"odelix.exe\ta.mid", "a.mid"},
        {"odelix.exe\t\"a b.mid\" \"\"", "\"a b.mid\" \"\""},
        {"\"C:\\odelix.exe\"\ta.mid", "a.mid"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(platform::CommandTail(c.line)), c.tail) << c.line;
}

// The major version decides first: 4.0 is later although its minor number is below 95, and 2.99 is
// not although its minor number is above it. Only within major version 3 does the minor one count.
TEST(IsWindows95OrLater, TakesTheMajorVersionIntoAccount)
{
    struct Case {
        unsigned major;
        unsigned minor;
        bool later;
    };
    // Windows 3.1, 95 (which reports 3.95), NT 4, 2000, XP, Vista, 7, 8, 10.
    const Case cases[] = {
        {3, 10, false}, {3, 94, false}, {3, 95, true}, {4, 0, true},  {5, 0, true},   {5, 1, true},
        {6, 0, true},   {6, 1, true},   {6, 2, true},  {10, 0, true}, {2, 99, false},
    };
    for (const Case& c : cases) {
        // Packed as GetVersion returns it: major in the lowest byte, minor in the next. 3.95 gives
        // 0x5F03 in the low word and 4.0 only 0x0004, so comparing the packed numbers as they are
        // would put them in the wrong order. The high word is not zero, to show that it does not
        // disturb the answer.
        const DWORD version = c.major | (c.minor << 8) | (0x4563u << 16);
        EXPECT_EQ(IsWindows95OrLater(version), c.later) << c.major << "." << c.minor;
    }
}

// Only a start with files and without --window asks whether its lines can
// be seen; where they cannot, it opens the window with the same files.
TEST(StartNames, AStartWithFilesAndNowhereToWriteOpensTheWindow)
{
    struct Case {
        Names names;
        bool canReport;
        Names started;
        bool asked;
    };
    const Case cases[] = {
        {{"a.mid", "b.mid"}, true, {"a.mid", "b.mid"}, true},
        {{"a.mid", "b.mid"}, false, {"--window", "a.mid", "b.mid"}, true},
        {{"--window", "a.mid"}, false, {"--window", "a.mid"}, false},
        {{"--window", "a.mid"}, true, {"--window", "a.mid"}, false},
        {{}, false, {}, false},
        {{"--window"}, false, {"--window"}, false},
        // Only the first name is the option.
        {{"a.mid", "--window"}, false, {"--window", "a.mid", "--window"}, true},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so that a question asked in an earlier one cannot count for this
        // one.
        bool asked = false;
        // The callback notes that it was called and gives the case's answer, so both the names and
        // the question itself can be checked.
        const Names started = StartNames(c.names, [&] {
            asked = true;
            return c.canReport;
        });
        EXPECT_EQ(started, c.started) << testing::PrintToString(c.names) << " " << c.canReport;
        EXPECT_EQ(asked, c.asked) << testing::PrintToString(c.names) << " " << c.canReport;
    }
}

// Runs the whole program entry on files in a temporary folder. GoogleTest builds a new fixture for
// each test, so the folder and the report start anew every time.
class CommandLineBatchTest : public testing::Test {
protected:
    int Run(const Names& names)
    {
        // Each run starts from the default record, so counts of an earlier run do not add up; the
        // copy in state_ lets a test check the record after the run.
        AppState state;
        const int status = ProgramEntry(state, names, report_);
        state_ = state;
        return status;
    }

    TempFolder folder_;
    AppState state_;
    TextReport report_;
};

TEST_F(CommandLineBatchTest, ConvertsMidNamesInOrderAndNamesOnlyWhatItPassesOver)
{
    WriteBytes(folder_ / "a.mid", MakerFile(Lyric(0, "a")));
    WriteBytes(folder_ / "b.MID", MakerFile(Lyric(0, "b")));
    WriteBytes(folder_ / "c.txt", MakerFile({}));
    // Status 0 although c.txt is passed over: a name that is not a .mid file is reported but is
    // neither a refusal nor a failure. The extension is matched without regard to case, as b.MID
    // shows.
    EXPECT_EQ(Run({folder_ / "a.mid", "", folder_ / "b.MID", folder_ / "c.txt"}), 0);
    EXPECT_EQ(state_.convertedCount, 2);
    // The blank between names is no name; the status stays that of the rest.
    EXPECT_EQ(report_.text, "odelix: " + (folder_ / "c.txt") + ": not a .mid file\n");
    EXPECT_EQ(FolderEntries(folder_ / "no_Lyric"), (Names {"a.mid", "b.mid"}));
    EXPECT_EQ(state_.longFileNames, kFlagOn);
    EXPECT_EQ(state_.interactive, kFlagOff);
    EXPECT_EQ(state_.extractLyrics, kFlagOff);
}

TEST_F(CommandLineBatchTest, NamesEachRefusedAndFailedFileAndGoesOn)
{
    // Five files, one for each way to end: two refusals, a damaged source, a missing one, and last
    // a good one, which shows that the batch goes on after each of the others.
    WriteBytes(folder_ / "plain.mid", Join({Header(0, 1), Track(EndOfTrack())}));
    WriteBytes(folder_ / "two.mid", Header(2, 0));
    // The track header promises 40 bytes, which after 14 bytes of file header and 8 of track
    // header would reach byte 62. The data stops sooner, and the report places the damage at byte
    // 35.
    WriteBytes(folder_ / "cut.mid", Join({Header(0, 1), TrackDeclared(40, Marker())}));
    WriteBytes(folder_ / "good.mid", MakerFile({}));
    const int status = Run(
        {folder_ / "plain.mid", folder_ / "two.mid", folder_ / "cut.mid", folder_ / "none.mid", folder_ / "good.mid"});
    // A failure outweighs a refusal: with both in the batch the status is 2, not 1.
    EXPECT_EQ(status, 2);
    EXPECT_EQ(state_.convertedCount, 1);
    EXPECT_EQ(state_.refusedCount, 2);
    EXPECT_EQ(state_.failedCount, 2);
    EXPECT_EQ(report_.text,
              "odelix: " + (folder_ / "plain.mid") +
                  ": not a Tunari file\n"
                  "odelix: " +
                  (folder_ / "two.mid") +
                  ": format 2 or higher\n"
                  "odelix: " +
                  (folder_ / "cut.mid") +
                  ": damaged at byte 35 (the file ends inside track 1)\n"
                  "odelix: " +
                  (folder_ / "none.mid") + ": cannot open: " + kNotFoundText + "\n");
    // Refused and failed files leave nothing in the output folder, not even a partial copy.
    EXPECT_EQ(FolderEntries(folder_ / "no_Lyric"), Names {"good.mid"});
}

TEST_F(CommandLineBatchTest, ExitStatusIsOneWhenFilesWereOnlyRefused)
{
    WriteBytes(folder_ / "plain.mid", Join({Header(0, 1), Track(EndOfTrack())}));
    WriteBytes(folder_ / "good.mid", MakerFile({}));
    // The refusal decides the status even though the file after it is converted.
    EXPECT_EQ(Run({folder_ / "plain.mid", folder_ / "good.mid"}), 1);
}

} // namespace
