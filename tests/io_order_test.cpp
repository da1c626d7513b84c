// What the program does to its files, as it happens: the program runs with
// a shim that records its opens, syncs, closes, links and renames
// (tests/support/io_trace_shim.cpp).  A replacement must be on the disk, and
// closed, before its name moves over the file it replaces; a start opens
// its profile once.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/file_times.h"
#include "tests/support/shell_quote.h"
#include "tests/support/smf.h"
#include "tests/support/temp_folder.h"

using namespace smf;

namespace {

struct Call {
    std::string name;
    std::string inode;
    std::string target; // for links and renames
};

std::vector<Call> ReadTrace(const std::string& path)
{
    std::vector<Call> calls;
    std::ifstream trace(path);
    std::string line;
    while (std::getline(trace, line)) {
        std::istringstream fields(line);
        Call call;
        fields >> call.name >> call.inode;
        std::getline(fields >> std::ws, call.target);
        calls.push_back(call);
    }
    return calls;
}

// Runs command with the shim loaded; the exit status.  Sanitizer runtimes
// that want to come first among the loaded libraries are told not to mind.
int RunTraced(const std::string& command, const std::string& trace, const std::string& environment = "")
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string line = "ODELIX_IO_TRACE=" + Quoted(trace) + " LD_PRELOAD=" + Quoted(ODELIX_IO_TRACE_SHIM) +
        " ASAN_OPTIONS=" + Quoted(std::string(asan ? asan : "") + ":verify_asan_link_order=0") + " " + environment +
        " " + command;
    const int raw = std::system(line.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Checks that the file whose name moved to target was synced and closed
// before the move.
void ExpectOnTheDiskBeforeItsNameMoves(const std::vector<Call>& calls, const std::string& target)
{
    std::size_t move = 0;
    while (move < calls.size() && !(calls[move].name == "rename" && calls[move].target == target))
        ++move;
    ASSERT_LT(move, calls.size()) << "no rename to " << target;
    const std::string& inode = calls[move].inode;
    bool synced = false;
    bool closed = false;
    for (std::size_t i = 0; i < move; ++i) {
        synced = synced || (calls[i].name == "sync" && calls[i].inode == inode);
        closed = closed || (calls[i].name == "close" && calls[i].inode == inode);
    }
    EXPECT_TRUE(synced) << "the file was not synced before it was renamed to " << target;
    EXPECT_TRUE(closed) << "the file was not closed before it was renamed to " << target;
    for (std::size_t i = move + 1; i < calls.size(); ++i)
        EXPECT_FALSE(calls[i].inode == inode && calls[i].name == "sync") << "a sync after the rename to " << target;
}

TEST(FlushAndRename, AReplacedCopyIsOnTheDiskBeforeItsNameMoves)
{
    TempFolder folder;
    TempFolder records;
    const std::string copy = folder / "no_Lyric/song.mid";
    const Bytes source = MakerFile(Join({Lyric(2, "la"), NoteOn(1, 60, 64)}));
    WriteBytes(folder / "song.mid", source);
    std::filesystem::create_directory(folder / "no_Lyric");
    WriteBytes(copy, Text("an earlier copy"));

    const std::string trace = records / "trace";
    EXPECT_EQ(RunTraced(Quoted(ODELIX_BINARY) + " " + Quoted(folder / "song.mid"), trace), 0);
    EXPECT_EQ(ReadBytes(copy), MakerFile(NoteOn(3, 60, 64)));
    ExpectOnTheDiskBeforeItsNameMoves(ReadTrace(trace), copy);
}

TEST(FlushAndRename, TheProfileIsOnTheDiskBeforeItsNameMoves)
{
    TempFolder records;
    const std::string config = records / "config";
    const std::string profile = config + "/odelix/win.ini";
    std::filesystem::create_directories(config + "/odelix");
    std::ofstream(profile) << "[Tunari Odelix]\nx=1\n";

    const std::string trace = records / "trace";
    EXPECT_EQ(RunTraced(Quoted(ODELIX_WRITE_PROFILE) + " y 42", trace, "XDG_CONFIG_HOME=" + Quoted(config)), 0);
    std::ifstream written(profile);
    const std::string bytes((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("y=42"), std::string::npos) << bytes;
    ExpectOnTheDiskBeforeItsNameMoves(ReadTrace(trace), profile);
}

// The start reads its settings key by key, before it opens its window, so a
// start without a display shows the reads too.
TEST(ProfileReads, AStartOpensItsProfileOnce)
{
    TempFolder records;
    const std::string config = records / "config";
    const std::string profile = config + "/odelix/win.ini";
    std::filesystem::create_directories(config + "/odelix");
    std::ofstream(profile) << "[Other]\nx=1\n[Tunari Odelix]\nx=60\ny=70\nh=-1\ne=0\nl=1\ns=0\n";
    std::filesystem::create_directories(records / "runtime");
    std::filesystem::permissions(records / "runtime", std::filesystem::perms::owner_all);
    // What was read of a file changed in the last two seconds is read again.
    ASSERT_TRUE(WaitUntilUnchangedFor({profile}, 2));

    const std::string trace = records / "trace";
    // Status 2: the window could not open.
    EXPECT_EQ(RunTraced(Quoted(ODELIX_BINARY) + " >/dev/null 2>&1", trace,
                        "DISPLAY= WAYLAND_DISPLAY= XDG_CONFIG_HOME=" + Quoted(config) +
                            " XDG_RUNTIME_DIR=" + Quoted(records / "runtime")),
              2);
    int opens = 0;
    for (const Call& call : ReadTrace(trace))
        opens += call.name == "open" && call.target == profile;
    EXPECT_EQ(opens, 1);
}

} // namespace
