// The program's answer to each call of its write path failing, as a failing
// or full disk, a refusing folder or a file system without unnamed files
// makes them fail: the built program runs with a shim that fails the call
// it is told to (tests/support/fault_shim.cpp), and then the user must be
// told why, by the exit status and a line, and the source, an earlier copy
// and the folders must be as they were, or the copy whole.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/oracle/plain_converter.h"
#include "tests/support/shell_quote.h"
#include "tests/support/smf.h"
#include "tests/support/temp_folder.h"

using namespace smf;

namespace {

std::string TextOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> LinesOf(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream text(TextOf(path));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

// The faults with their placeholders filled: {name} becomes the text
// names gives for it.
std::string Filled(std::string text, const std::vector<std::pair<std::string, std::string>>& names)
{
    for (const auto& [name, value] : names) {
        const std::string placeholder = "{" + name + "}";
        for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
            text.replace(at, placeholder.size(), value);
    }
    return text;
}

std::size_t FaultCount(const std::string& faults)
{
    std::size_t count = 1;
    for (char c : faults)
        count += c == ';' ? 1 : 0;
    return count;
}

struct Outcome {
    int status = -1;
    std::string err;
    std::vector<std::string> struck; // the faults that struck, as the shim logged them
};

// Runs program in folder with the shim failing faults.  Sanitizer runtimes
// that want to come first among the loaded libraries are told not to mind.
Outcome RunWithFaults(const std::string& folder, const std::string& program, const std::string& faults,
                      const std::string& environment = "")
{
    const TempFolder records;
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string command = "cd " + Quoted(folder) + " && ODELIX_FAULTS=" + Quoted(faults) +
        " ODELIX_FAULT_LOG=" + Quoted(records / "struck") + " LD_PRELOAD=" + Quoted(ODELIX_FAULT_SHIM) +
        " ASAN_OPTIONS=" + Quoted(std::string(asan ? asan : "") + ":verify_asan_link_order=0") + " " + environment +
        " " + program + " 2>" + Quoted(records / "err");
    const int raw = std::system(command.c_str());
    Outcome run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.err = TextOf(records / "err");
    run.struck = LinesOf(records / "struck");
    return run;
}

// A file of a few MiB, so that its later reads and writes go through the
// worker thread, not only the first one done within the call.
Bytes Source()
{
    constexpr std::size_t kLongText = 700 * 1024;
    return MakerFile(Join({Lyric(0, "one"), Meta(0, 0x01, Bytes(kLongText, 'a')), Lyric(5, "two"), NoteOn(1, 60, 64),
                           Meta(0, 0x01, Bytes(kLongText, 'b')), Lyric(3, "three"), NoteOn(2, 62, 64)}));
}

// ---- the conversion ----

struct ConversionFault {
    const char* name;
    // Placeholders: {source} the source's path, {copies} the no_Lyric
    // folder's, {unnamed} the start of the path of a copy made without a
    // name, {staged} that of a staging file made with one.
    const char* faults;
    bool earlierCopy; // a copy from an earlier run stands in no_Lyric
    int status;
    const char* message; // what follows "odelix: song.mid: "; none when converted
    // The failure leaves the staging file under its name, for the next
    // run to remove.
    bool leavesStagingFile = false;
};

void PrintTo(const ConversionFault& row, std::ostream* out)
{
    *out << row.name;
}

// clang-format off
const ConversionFault kConversionFaults[] = {
    // The source.
    {"OpenSource", "open EACCES 1 {source}", false, 2, "cannot open: Permission denied"},
    {"StatSource", "fstat EIO 1 {source}", false, 2, "cannot open: Input/output error"},
    {"ReadFirst", "read EIO 1 {source}", true, 2, "cannot read: Input/output error"},
    {"ReadOnTheWorker", "read EIO 2 {source}", true, 2, "cannot read: Input/output error"},
    {"ReadInterrupted", "read EINTR 1 {source}; read EINTR 2 {source}", false, 0, ""},
    // Reads that come short before the end: the rest is read on.
    {"ReadCutShort", "read short 1 {source}; read short 3 {source}", false, 0, ""},
    // The folder of the copies.
    {"MakeFolder", "mkdir EACCES 1 {copies}", false, 2, "cannot create folder no_Lyric: Permission denied"},
    {"MakeFolderFull", "mkdir ENOSPC 1 {copies}", false, 2, "cannot create folder no_Lyric: No space left on device"},
    // The copy made without a name.
    {"CreateUnnamed", "tmpfile EACCES 1 {copies}", false, 2,
     "cannot create a file beside no_Lyric/song.mid: Permission denied"},
    {"WriteFull", "write ENOSPC 1 {unnamed}", true, 2, "cannot write no_Lyric/song.mid: No space left on device"},
    {"WriteOnTheWorker", "write EIO 2 {unnamed}", true, 2, "cannot write no_Lyric/song.mid: Input/output error"},
    {"WriteInterrupted", "write EINTR 1 {unnamed}; write EINTR 2 {unnamed}", false, 0, ""},
    {"Sync", "fsync EIO 1 {unnamed}", true, 2, "cannot put the copy in place at no_Lyric/song.mid: Input/output error"},
    {"SyncInterrupted", "fsync EINTR 1 {unnamed}", true, 2,
     "cannot put the copy in place at no_Lyric/song.mid: Interrupted system call"},
    // The permissions of the copy it replaces.
    {"KeepTheReplacedMode", "chmod EIO 1 {unnamed}", true, 2,
     "cannot put the copy in place at no_Lyric/song.mid: Input/output error"},
    // A file system that keeps no permissions (FAT through FUSE) has no chmod.
    {"KeepTheReplacedModeWithoutChmod", "chmod ENOSYS 1 {unnamed}", true, 0, ""},
    // Given its name at once, or first a staging name where a copy stands.
    {"NameRefusedOnce", "link EIO 1 {copies}", false, 0, ""},
    {"NameWithoutProc", "link ENOENT 1 {copies}", false, 0, ""},
    {"NameRefused", "link EIO 1 {copies}; link EIO 2 {copies}", false, 2,
     "cannot put the copy in place at no_Lyric/song.mid: Input/output error"},
    {"StagingNameRefused", "link EIO 2 {copies}", true, 2,
     "cannot put the copy in place at no_Lyric/song.mid: Input/output error"},
    // An unnamed file learns only here that its staging name is taken: it
    // takes the next.
    {"StagingNameTaken", "link EEXIST 2 {copies}", true, 0, ""},
    {"CloseAfterTheName", "close EIO 1 {unnamed}", false, 2,
     "cannot put the copy in place at no_Lyric/song.mid: Input/output error"},
    {"CloseBeforeTheMove", "close EIO 1 {unnamed}", true, 2,
     "cannot put the copy in place at no_Lyric/song.mid: Input/output error"},
    {"CloseInterrupted", "close EINTR 1 {unnamed}", true, 0, ""},
    {"MoveAcrossDevices", "rename EXDEV 1 {copies}", true, 2,
     "cannot put the copy in place at no_Lyric/song.mid: Invalid cross-device link"},
    // File systems without unnamed files: the staging file has a name.
    {"NamedFallback", "tmpfile EOPNOTSUPP 1 {copies}", false, 0, ""},
    {"NamedFallbackReplaces", "tmpfile EOPNOTSUPP 1 {copies}", true, 0, ""},
    {"NamedFallbackCreate", "tmpfile EOPNOTSUPP 1 {copies}; open ENOSPC 1 {staged}", true, 2,
     "cannot create a file beside no_Lyric/song.mid: No space left on device"},
    {"NamedFallbackWrite", "tmpfile EOPNOTSUPP 1 {copies}; write ENOSPC 1 {staged}", false, 2,
     "cannot write no_Lyric/song.mid: No space left on device"},
    {"NamedFallbackSync", "tmpfile EOPNOTSUPP 1 {copies}; fsync EIO 1 {staged}", true, 2,
     "cannot put the copy in place at no_Lyric/song.mid: Input/output error"},
    {"NamedFallbackClose", "tmpfile EOPNOTSUPP 1 {copies}; close EIO 1 {staged}", true, 2,
     "cannot put the copy in place at no_Lyric/song.mid: Input/output error"},
    {"NamedFallbackCloseFirstCopy", "tmpfile EOPNOTSUPP 1 {copies}; close EIO 1 {staged}", false, 2,
     "cannot put the copy in place at no_Lyric/song.mid: Input/output error"},
    {"NamedFallbackMove", "tmpfile EOPNOTSUPP 1 {copies}; rename EXDEV 1 {staged}", true, 2,
     "cannot put the copy in place at no_Lyric/song.mid: Invalid cross-device link"},
    {"NamedFallbackCleanUp", "tmpfile EOPNOTSUPP 1 {copies}; write EIO 1 {staged}; unlink EIO 1 {staged}", true, 2,
     "cannot write no_Lyric/song.mid: Input/output error", true},
};
// clang-format on

class ConversionFaultTest : public testing::TestWithParam<ConversionFault> {};

TEST_P(ConversionFaultTest, TellsWhyAndLeavesTheFilesAsTheyWereOrTheCopyWhole)
{
    const ConversionFault& row = GetParam();
    const TempFolder temp;
    const std::string folder = std::filesystem::canonical(temp.Path()).string();
    const std::string sourcePath = folder + "/song.mid";
    const std::string copies = folder + "/no_Lyric/";
    const std::string copyPath = copies + "song.mid";
    const Bytes source = Source();
    const Bytes earlier = Text("an earlier copy");
    WriteBytes(sourcePath, source);
    if (row.earlierCopy) {
        std::filesystem::create_directory(copies);
        WriteBytes(copyPath, earlier);
    }

    const std::string faults = Filled(row.faults,
                                      {{"source", sourcePath},
                                       {"copies", folder + "/no_Lyric"},
                                       {"unnamed", copies + "#"},
                                       {"staged", copies + ".odelix-"}});
    const Outcome run = RunWithFaults(folder, Quoted(ODELIX_BINARY) + " song.mid", faults);
    EXPECT_EQ(run.struck.size(), FaultCount(faults)) << "the faults that struck of " << faults;
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.err, row.status == 0 ? std::string() : "odelix: song.mid: " + std::string(row.message) + "\n");
    EXPECT_EQ(ReadBytes(sourcePath), source) << "the source changed";

    const bool converted = row.status == 0;
    if (converted) {
        EXPECT_EQ(ReadBytes(copyPath), oracle::PlainConvert(source, false).copy);
    } else if (row.earlierCopy) {
        EXPECT_EQ(ReadBytes(copyPath), earlier) << "the earlier copy changed";
    }
    const bool hasCopy = converted || row.earlierCopy;
    const std::vector<std::string> withCopies {"no_Lyric", "song.mid"};
    const std::vector<std::string> withoutCopies {"song.mid"};
    EXPECT_EQ(FolderEntries(folder), hasCopy || row.leavesStagingFile ? withCopies : withoutCopies);
    const std::vector<std::string> copiesLeft = FolderEntries(copies);
    if (!row.leavesStagingFile) {
        EXPECT_EQ(copiesLeft, hasCopy ? std::vector<std::string> {"song.mid"} : std::vector<std::string> {});
        return;
    }
    // What a failed process could not remove, the next run does.
    ASSERT_EQ(copiesLeft.size(), hasCopy ? 2U : 1U);
    EXPECT_EQ(copiesLeft.front().rfind(".odelix-", 0), 0U) << copiesLeft.front();
    const Outcome next = RunWithFaults(folder, Quoted(ODELIX_BINARY) + " song.mid", "");
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(FolderEntries(copies), std::vector<std::string> {"song.mid"});
    EXPECT_EQ(ReadBytes(copyPath), oracle::PlainConvert(source, false).copy);
}

INSTANTIATE_TEST_SUITE_P(EachCall, ConversionFaultTest, testing::ValuesIn(kConversionFaults),
                         [](const testing::TestParamInfo<ConversionFault>& row) { return row.param.name; });

// ---- the profile ----

struct ProfileFault {
    const char* name;
    const char* faults; // {profiles}: the profile's folder, with its slash
    bool written;
};

void PrintTo(const ProfileFault& row, std::ostream* out)
{
    *out << row.name;
}

const ProfileFault kProfileFaults[] = {
    {"ReadTheOldOne", "read EIO 1 {profiles}win.ini", false},
    {"CreateTheNewOne", "open EACCES 1 {profiles}.win.ini.", false},
    {"Write", "write ENOSPC 1 {profiles}.win.ini.", false},
    {"WriteInterrupted", "write EINTR 1 {profiles}.win.ini.", true},
    {"Sync", "fsync EIO 1 {profiles}.win.ini.", false},
    {"Close", "close EIO 1 {profiles}.win.ini.", false},
    {"Move", "rename EXDEV 1 {profiles}.win.ini.", false},
};

class ProfileFaultTest : public testing::TestWithParam<ProfileFault> {};

TEST_P(ProfileFaultTest, AFailedReplacementKeepsTheProfile)
{
    const ProfileFault& row = GetParam();
    const TempFolder temp;
    const std::string config = std::filesystem::canonical(temp.Path()).string();
    const std::string profiles = config + "/odelix/";
    const std::string earlier = "[Tunari Odelix]\nx=1\n";
    std::filesystem::create_directories(profiles);
    std::ofstream(profiles + "win.ini") << earlier;

    const std::string faults = Filled(row.faults, {{"profiles", profiles}});
    const Outcome run =
        RunWithFaults(config, Quoted(ODELIX_WRITE_PROFILE) + " y 42", faults, "XDG_CONFIG_HOME=" + Quoted(config));
    EXPECT_EQ(run.struck.size(), 1U) << "the fault " << faults << " did not strike";
    EXPECT_EQ(run.status, row.written ? 0 : 1);
    EXPECT_EQ(TextOf(profiles + "win.ini"), row.written ? earlier + "y=42\n" : earlier);
    EXPECT_EQ(FolderEntries(profiles), std::vector<std::string> {"win.ini"});
}

INSTANTIATE_TEST_SUITE_P(EachCall, ProfileFaultTest, testing::ValuesIn(kProfileFaults),
                         [](const testing::TestParamInfo<ProfileFault>& row) { return row.param.name; });

} // namespace
