// The per-file procedure: which names pass, where the copy goes, and what
// becomes of the "no_Lyric" folder.
#include <unistd.h>
#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/process_file.h"
#include "midi/byte_streams.h"
#include "midi/staged_file.h"
#include "platform/common/file_names.h"
#include "tests/support/smf.h"
#include "tests/support/temp_folder.h"

using namespace smf;

namespace {

// A path of the tables as the system spells it.
std::string Native(std::string path)
{
    // The tables are written with "/", and where the system uses another separator both input and
    // expected paths have to change alike.
    std::replace(path.begin(), path.end(), '/', kPathSeparator);
    return path;
}

TEST(HasMidExtension, AcceptsOnlyDotMidInAnyCase)
{
    struct Case {
        const char* path;
        bool passes;
    };
    // Only the ending counts, so ".mid" with nothing before it passes. A closing quote or a
    // trailing space makes the name end in something else, and such names are not trimmed first.
    const Case cases[] = {
        {"song.mid", true},      {"SONG.MID", true},   {"a/b/Song.MiD", true}, {".mid", true},
        {"song.midi", false},    {"song.mi", false},   {"mid", false},         {"", false},
        {"\"song.mid\"", false}, {"song.mid ", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasMidExtension(c.path), c.passes) << c.path;
}

TEST(OutputNamesFor, PutsTheCopyInNoLyricBesideTheSource)
{
    struct Case {
        const char* path;
        const char* outputDir;
        const char* outputPath;
    };
    // The copy's extension becomes ".mid" in small letters while the rest of the name keeps its
    // case. A bare name gives a relative folder, a file in the root keeps its leading separator,
    // and a source already inside "no_Lyric" gets a second such folder below it.
    const Case cases[] = {
        {"/music/Song.MID", "/music/no_Lyric", "/music/no_Lyric/Song.mid"},
        {"x.mid", "no_Lyric", "no_Lyric/x.mid"},
        {".mid", "no_Lyric", "no_Lyric/.mid"},
        {"/x.mid", "/no_Lyric", "/no_Lyric/x.mid"},
        {"a/no_Lyric/x.mid", "a/no_Lyric/no_Lyric", "a/no_Lyric/no_Lyric/x.mid"},
        {"my songs/Mein langer Titel.mid", "my songs/no_Lyric", "my songs/no_Lyric/Mein langer Titel.mid"},
    };
    for (const Case& c : cases) {
        const OutputNames names = OutputNamesFor(Native(c.path));
        EXPECT_EQ(names.outputDir, Native(c.outputDir)) << c.path;
        EXPECT_EQ(names.outputPath, Native(c.outputPath)) << c.path;
    }
}

TEST(LongFileName, IsThePathItselfOrEmptyWhenItDoesNotExist)
{
    TempFolder folder;
    const std::string path = folder / "Mein langer Titel.mid";
    // An empty file will do, as only its existence matters here.
    WriteBytes(path, {});
    EXPECT_EQ(LongFileName(path), path);
    EXPECT_EQ(LongFileName(folder / "missing.mid"), "");
}

class ProcessFileTest : public testing::Test {
protected:
    std::string Source(const Bytes& bytes, const std::string& name = "song.mid")
    {
        const std::string path = folder_ / name;
        WriteBytes(path, bytes);
        return path;
    }
    std::string OutputDir() const { return folder_ / "no_Lyric"; }

    TempFolder folder_;
    // Shared by all ProcessFile calls of one test, so the counts add up from call to call while
    // lastOutcome describes the latest.
    AppState state_;
};

TEST_F(ProcessFileTest, ConvertsIntoANewNoLyricFolder)
{
    const Bytes source = MakerFile(Join({Lyric(0, "la"), NoteOn(1, 60, 64)}));
    ProcessFile(state_, Source(source, "Song.MID"));
    EXPECT_EQ(state_.lastOutcome.result, FileResult::Converted);
    // The expected copy is built from the same events without the lyric. Its name shows the
    // extension in small letters and "Song" as it was.
    EXPECT_EQ(ReadBytes(OutputDir() + "/Song.mid"), MakerFile(NoteOn(1, 60, 64)));
}

TEST_F(ProcessFileTest, PassesOverOtherNamesWithoutTrace)
{
    ProcessFile(state_, Source(MakerFile({}), "song.txt"));
    // This file does not even exist, yet nothing fails: the name is turned down before anything is
    // opened.
    ProcessFile(state_, folder_ / "missing.midi");
    EXPECT_EQ(state_.lastOutcome.result, FileResult::NotProcessed);
    EXPECT_EQ(state_.convertedCount + state_.refusedCount + state_.failedCount, 0);
    EXPECT_FALSE(FileExists(OutputDir()));
}

TEST_F(ProcessFileTest, RefusedFileLeavesNoTrace)
{
    // Built without MakerFile: a header and one track that holds nothing but its end.
    ProcessFile(state_, Source(Join({Header(0, 1), Track(EndOfTrack())})));
    EXPECT_EQ(state_.refusedCount, 1);
    EXPECT_FALSE(FileExists(OutputDir()));
    // The listing of the whole folder also shows any temporary file left beside the source.
    EXPECT_EQ(FolderEntries(folder_.Path().string()), std::vector<std::string> {"song.mid"});
}

TEST_F(ProcessFileTest, AnExistingEmptyFolderGoesOnlyWhenTheFileIsRefused)
{
    // An empty folder from before is treated like one made for this file: the refusal removes it.
    // The second half starts from the same empty folder with a file that converts, and the folder
    // stays with the copy alone in it.
    std::filesystem::create_directory(OutputDir());
    ProcessFile(state_, Source(Header(0, 0)));
    EXPECT_FALSE(FileExists(OutputDir()));

    std::filesystem::create_directory(OutputDir());
    ProcessFile(state_, Source(MakerFile({})));
    EXPECT_EQ(FolderEntries(OutputDir()), std::vector<std::string> {"song.mid"});
}

TEST_F(ProcessFileTest, AFolderHoldingFilesIsNeverRemoved)
{
    std::filesystem::create_directory(OutputDir());
    // A single file of someone else is enough to keep the folder when the source is refused.
    WriteBytes(OutputDir() + "/other.mid", {1});
    ProcessFile(state_, Source(Header(2, 0)));
    EXPECT_EQ(FolderEntries(OutputDir()), std::vector<std::string> {"other.mid"});
}

TEST_F(ProcessFileTest, SourceInsideNoLyricGetsItsCopyOneLevelDeeper)
{
    std::filesystem::create_directory(OutputDir());
    const std::string path = OutputDir() + "/x.mid";
    WriteBytes(path, MakerFile({}));
    ProcessFile(state_, path);
    EXPECT_TRUE(FileExists(OutputDir() + "/no_Lyric/x.mid"));
}

TEST_F(ProcessFileTest, RelativeNamesWorkInTheCurrentFolder)
{
    // The current folder belongs to the whole process. It is put back before the check, so that a
    // failure does not leave later tests in a folder about to be deleted.
    const std::string before = std::filesystem::current_path().string();
    Source(MakerFile({}), "x.mid");
    std::filesystem::current_path(folder_.Path());
    ProcessFile(state_, "x.mid");
    std::filesystem::current_path(before);
    EXPECT_TRUE(FileExists(OutputDir() + "/x.mid"));
}

TEST_F(ProcessFileTest, AFileNamedNoLyricInTheWayFailsTheFile)
{
    // A plain file holds the name that the output folder needs. The source has to fail, and the
    // file has to keep its content rather than make way.
    WriteBytes(OutputDir(), Text("not a folder"));
    ProcessFile(state_, Source(MakerFile({})));
    EXPECT_EQ(state_.lastOutcome.result, FileResult::Failed);
    EXPECT_EQ(state_.lastOutcome.reason, OutcomeReason::OutputFolderIsFile);
    EXPECT_EQ(state_.failedCount, 1);
    EXPECT_EQ(ReadBytes(OutputDir()), Text("not a folder"));
}

TEST_F(ProcessFileTest, AMissingSourceOrAFolderFailsAndLeavesNoFolder)
{
    ProcessFile(state_, folder_ / "missing.mid");
    EXPECT_EQ(state_.lastOutcome.reason, OutcomeReason::CannotOpenSource);
    EXPECT_EQ(state_.lastOutcome.systemError, ERROR_FILE_NOT_FOUND);

    // A folder whose name ends in ".mid" passes the check of the name, so it is the later look at
    // the source that has to stop it.
    std::filesystem::create_directory(folder_ / "folder.mid");
    ProcessFile(state_, folder_ / "folder.mid");
    EXPECT_EQ(state_.lastOutcome.reason, OutcomeReason::SourceIsFolder);
    EXPECT_EQ(state_.failedCount, 2);
    EXPECT_FALSE(FileExists(OutputDir()));
}

TEST_F(ProcessFileTest, ANoLyricLeadingBackToItsOwnFolderNeverReplacesTheSource)
{
#if defined(_WIN32)
    GTEST_SKIP() << "a folder link needs the right to make symbolic links on Windows";
#endif
    const Bytes source = MakerFile(Lyric(0, "la"));
    const std::string path = Source(source);
    // A link to "." leads to the folder it stands in, so "no_Lyric/song.mid" is the source itself
    // under a longer path. Replacing the destination would destroy the only original.
    std::filesystem::create_directory_symlink(".", OutputDir());
    ProcessFile(state_, path);
    EXPECT_EQ(state_.lastOutcome.reason, OutcomeReason::DestinationIsSource);
    EXPECT_EQ(ReadBytes(path), source);
    // The link was there before the run and stays, and no other file has appeared beside the
    // source.
    EXPECT_EQ(FolderEntries(folder_.Path().string()), (std::vector<std::string> {"no_Lyric", "song.mid"}));
}

TEST_F(ProcessFileTest, AHardLinkAtTheDestinationNeverReplacesTheSource)
{
    const Bytes source = MakerFile(Lyric(0, "la"));
    const std::string path = Source(source);
    std::filesystem::create_directory(OutputDir());
    // Both names stand for one file though their paths have nothing to show it, so the match has
    // to be found from the files themselves and not from their names.
    std::filesystem::create_hard_link(path, OutputDir() + "/song.mid");
    ProcessFile(state_, path);
    EXPECT_EQ(state_.lastOutcome.reason, OutcomeReason::DestinationIsSource);
    EXPECT_EQ(ReadBytes(path), source);
}

TEST_F(ProcessFileTest, ALinkAtTheDestinationIsReplacedNeverWrittenThrough)
{
#if defined(_WIN32)
    GTEST_SKIP() << "a file link needs the right to make symbolic links on Windows";
#endif
    const Bytes source = MakerFile(Lyric(0, "la"));
    const std::string path = Source(source);
    std::filesystem::create_directory(OutputDir());
    const std::string copy = OutputDir() + "/song.mid";
    // The target counts from the link's own folder, so it leads back to the source. Unlike a hard
    // link, the link is a separate entry that can be replaced without touching the source, so this
    // file converts.
    std::filesystem::create_symlink("../song.mid", copy);
    ProcessFile(state_, path);
    EXPECT_EQ(state_.lastOutcome.result, FileResult::Converted);
    EXPECT_EQ(ReadBytes(path), source);
    EXPECT_FALSE(std::filesystem::is_symlink(copy));
    // The lyric was the only event passed to MakerFile, so the copy equals one made with no
    // events.
    EXPECT_EQ(ReadBytes(copy), MakerFile({}));
}

TEST_F(ProcessFileTest, AFolderAtTheDestinationFailsTheFile)
{
    // Makes both "no_Lyric" and, inside it, a folder that has the very name the copy needs.
    std::filesystem::create_directories(OutputDir() + "/song.mid");
    ProcessFile(state_, Source(MakerFile({})));
    EXPECT_EQ(state_.lastOutcome.reason, OutcomeReason::DestinationIsFolder);
    EXPECT_TRUE(std::filesystem::is_directory(OutputDir() + "/song.mid"));
}

// The id of a process that has ended: on Linux a child that has been
// waited for; on Windows an id above any the system hands out soon (a
// multiple of 4, as Windows gives them).
DWORD EndedProcessId()
{
#if defined(_WIN32)
    return 4194308;
#else
    // The child leaves through _exit, which skips the exit handlers and buffered output it took
    // over from the test program.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    // Until it has been waited for, an ended child still holds its id and would look like an
    // existing process.
    waitpid(child, &status, 0);
    return static_cast<DWORD>(child);
#endif
}

// Spells a name as the program does: process 123 at attempt 0 gives ".odelix-123-0.tmp".
std::string StagingName(DWORD processId, int attempt = 0)
{
    return ".odelix-" + std::to_string(processId) + "-" + std::to_string(attempt) + ".tmp";
}

TEST(StagingFileOwner, ReadsTheProcessIdOfOurNamesOnly)
{
    struct Case {
        const char* name;
        DWORD owner;
    };
    // An owner of 0 means the name is not one of ours. 4294967295 is the largest id that fits 32
    // bits, and one more gives 0. Leading zeros, a missing part, another case or anything after
    // ".tmp" also give 0, since the program writes no such names.
    const Case cases[] = {
        {".odelix-123-0.tmp", 123},      {".odelix-123-999.tmp", 123}, {".odelix-4294967295-1.tmp", 4294967295u},
        {".odelix-4294967296-1.tmp", 0}, {".odelix-0-1.tmp", 0},       {".odelix-0123-1.tmp", 0},
        {".odelix-123-01.tmp", 0},       {".odelix-123-.tmp", 0},      {".odelix--1.tmp", 0},
        {".odelix-123.tmp", 0},          {".odelix-12a-1.tmp", 0},     {".odelix-123-1.tmp.mid", 0},
        {"odelix-123-1.tmp", 0},         {".Odelix-123-1.tmp", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StagingFileOwner(c.name), c.owner) << c.name;
}

TEST_F(ProcessFileTest, StagingFilesOfEndedProcessesGoAndThoseOfRunningOnesStay)
{
    const DWORD ended = EndedProcessId();
    const DWORD running = GetCurrentProcessId();
    struct Case {
        std::string name;
        bool stays;
    };
    // Two leftovers of the ended process have to go whatever their attempt number. The file of the
    // running process stays, as it may still be in use; here that process is the test itself.
    const Case cases[] = {
        {StagingName(ended), false},
        {StagingName(ended, 7), false},
        {StagingName(running, 3), true},
        // Not ours, whatever their numbers.
        {".odelix-" + std::to_string(ended) + "-x.tmp", true},
        {".odelix-" + std::to_string(ended) + "-1.txt", true},
        {"other.mid", true},
    };
    std::filesystem::create_directory(OutputDir());
    for (const Case& c : cases)
        WriteBytes(OutputDir() + "/" + c.name, Text("left"));

    // There is no separate call for the cleaning: converting a file into the folder is what sets
    // it off.
    ProcessFile(state_, Source(MakerFile({})));
    EXPECT_EQ(state_.lastOutcome.result, FileResult::Converted);
    for (const Case& c : cases)
        EXPECT_EQ(FileExists(OutputDir() + "/" + c.name), c.stays) << c.name;
    EXPECT_TRUE(FileExists(OutputDir() + "/song.mid"));
}

TEST_F(ProcessFileTest, AStagingNameThatAnotherFileHoldsIsPassedOver)
{
    // Held by this very process's id, as by an earlier one that had it: an
    // unnamed copy finds the name taken only when it replaces a copy.
    struct Case {
        const char* name;
        bool earlierCopy;
        bool refused;
    };
    // In all three rows the name for attempt 0 is taken. The rows differ in whether a copy is
    // there to be replaced and whether the source is refused.
    const Case cases[] = {
        {"a first copy", false, false},
        {"a copy replaced", true, false},
        {"a refused file", true, true},
    };
    const std::string held = OutputDir() + "/" + StagingName(GetCurrentProcessId());
    for (const Case& c : cases) {
        // Each round begins with an empty folder, or the copy of the round before would count as
        // an earlier one.
        std::filesystem::remove_all(OutputDir());
        std::filesystem::create_directory(OutputDir());
        WriteBytes(held, Text("held"));
        if (c.earlierCopy)
            WriteBytes(OutputDir() + "/song.mid", Text("earlier"));
        const Bytes source = c.refused ? Header(2, 0) : MakerFile(Lyric(0, "la"));
        ProcessFile(state_, Source(source));
        EXPECT_EQ(state_.lastOutcome.result, c.refused ? FileResult::Refused : FileResult::Converted) << c.name;
        EXPECT_EQ(ReadBytes(held), Text("held")) << c.name;
        if (c.refused)
            EXPECT_EQ(ReadBytes(OutputDir() + "/song.mid"), Text("earlier")) << c.name;
        else
            EXPECT_EQ(ReadBytes(OutputDir() + "/song.mid"), MakerFile({})) << c.name;
        // The held file and "song.mid", in the refused case the earlier copy. A staging file left
        // behind under another name would make it three.
        EXPECT_EQ(FolderEntries(OutputDir()).size(), 2U) << c.name;
    }
}

TEST_F(ProcessFileTest, ARefusedFileTakesAFolderThatOnlyAnEndedRunKept)
{
    std::filesystem::create_directory(OutputDir());
    // The leftover is the only thing in the folder. Its process has ended, so it is removed, and
    // the folder is then empty and goes with the refusal.
    WriteBytes(OutputDir() + "/" + StagingName(EndedProcessId()), Text("cut short"));
    ProcessFile(state_, Source(Header(2, 0)));
    EXPECT_EQ(state_.lastOutcome.result, FileResult::Refused);
    EXPECT_FALSE(FileExists(OutputDir()));

    // A running process's file keeps it.
    std::filesystem::create_directory(OutputDir());
    // The id of this test process, which is surely running, so the file counts as being in use and
    // keeps the folder.
    const std::string running = StagingName(GetCurrentProcessId(), 5);
    WriteBytes(OutputDir() + "/" + running, Text("under way"));
    ProcessFile(state_, Source(Header(2, 0)));
    EXPECT_EQ(FolderEntries(OutputDir()), std::vector<std::string> {running});
}

TEST_F(ProcessFileTest, NoStagingFileOutlivesAConversion)
{
    // Both a new copy and one that replaces an earlier copy.
    for (int run = 0; run < 2; ++run) {
        ProcessFile(state_, Source(MakerFile(Lyric(0, "la"))));
        EXPECT_EQ(state_.lastOutcome.result, FileResult::Converted);
        EXPECT_EQ(FolderEntries(OutputDir()), std::vector<std::string> {"song.mid"}) << run;
    }
}

} // namespace

TEST_F(ProcessFileTest, AFileAbandonedOnTheWayLeavesAnEarlierCopyAsItWasAndNothingElse)
{
    // A long track: many buffers, so that the conversion asks on the way.
    const Bytes note = NoteOn(1, 60, 64);
    Bytes events;
    // Repeats the note until the events fill about three stream buffers; the division turns that
    // size into a number of notes.
    for (std::size_t i = 0; i < 3 * kStreamBufferSize / note.size(); ++i)
        events.insert(events.end(), note.begin(), note.end());
    const std::string source = Source(MakerFile(events));
    std::filesystem::create_directory(OutputDir());
    WriteBytes(OutputDir() + "/song.mid", Text("the copy of an earlier run"));

    // Static, so that the lambda can count without capturing anything. A static keeps its value
    // between runs of the test, hence the reset on the next line.
    static int asked;
    asked = 0;
    // Says yes to the first question and whenever nothing is done yet, and no from the second
    // question on once there is progress. The conversion is thus given up on the way and not
    // before it has begun.
    state_.keepAlive = [](AppState&, std::uint64_t done, std::uint64_t) { return ++asked < 2 || done == 0; };
    ProcessFile(state_, source);
    EXPECT_GE(asked, 2);
    EXPECT_EQ(state_.lastOutcome.reason, OutcomeReason::Abandoned);
    EXPECT_EQ(state_.convertedCount + state_.refusedCount + state_.failedCount, 0) << "counted nowhere";
    // The unfinished copy is gone, and the earlier one has kept its place because it is replaced
    // only by a finished copy.
    EXPECT_EQ(FolderEntries(OutputDir()), std::vector<std::string> {"song.mid"});
    EXPECT_EQ(ReadBytes(OutputDir() + "/song.mid"), Text("the copy of an earlier run"));
}
