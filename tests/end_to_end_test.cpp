// The built odelix program run as a user runs it: files in a folder, the
// exit status and what it prints.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/smf.h"
#include "tests/support/temp_folder.h"

using namespace smf;

// What the system says of a missing file; the Windows build's run differs.
#ifndef ODELIX_NOT_FOUND_TEXT
#define ODELIX_NOT_FOUND_TEXT "No such file or directory"
#endif

namespace {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string AsText(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class EndToEndTest : public testing::Test {
protected:
    // Runs odelix with the arguments in the test folder, through sh so that
    // a prefix (limits, another user) can be set.
    Result Run(const std::vector<std::string>& args, const std::string& prefix = "")
    {
        std::string command = "cd " + Quoted(folder_.Path().string()) + " && " + prefix + " " + Quoted(ODELIX_BINARY);
        for (const std::string& arg : args)
            command += " " + Quoted(arg);
        command += " >" + Quoted(output_ / "out") + " 2>" + Quoted(output_ / "err");
        const int raw = std::system(command.c_str());
        Result result;
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = AsText(ReadBytes(output_ / "out"));
        result.err = AsText(ReadBytes(output_ / "err"));
        return result;
    }

    std::string Path(const std::string& name) const { return folder_ / name; }

    TempFolder folder_;
    TempFolder output_;
};

TEST_F(EndToEndTest, ConvertsTheNamedFilesSilently)
{
    WriteBytes(Path("a.mid"), MakerFile(Join({Lyric(4, "la"), NoteOn(2, 60, 64)})));
    WriteBytes(Path("with blank.mid"), MakerFile({}));
    WriteBytes(Path("c.txt"), MakerFile({}));
    const Result result = Run({"a.mid", "with blank.mid", "c.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadBytes(Path("no_Lyric/a.mid")), MakerFile(NoteOn(6, 60, 64)));
    EXPECT_EQ(FolderEntries(Path("no_Lyric")), (std::vector<std::string> {"a.mid", "with blank.mid"}));
}

TEST_F(EndToEndTest, ReportsRefusedFilesWithStatusOne)
{
    WriteBytes(Path("other.mid"), Join({Header(1, 1), Track(EndOfTrack())}));
    const Result result = Run({"other.mid"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "odelix: other.mid: not a Tunari file\n");
    EXPECT_EQ(FolderEntries(folder_.Path().string()), std::vector<std::string> {"other.mid"});
}

TEST_F(EndToEndTest, ReportsFailedFilesWithStatusTwo)
{
    WriteBytes(Path("cut.mid"), Join({Header(0, 1), TrackDeclared(40, Marker())}));
    WriteBytes(Path("good.mid"), MakerFile({}));
    const Result result = Run({"cut.mid", "good.mid", "gone.mid"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "odelix: cut.mid: damaged at byte 35 (the file ends inside track 1)\n"
              "odelix: gone.mid: cannot open: " ODELIX_NOT_FOUND_TEXT "\n");
    EXPECT_EQ(FolderEntries(Path("no_Lyric")), std::vector<std::string> {"good.mid"});
}

TEST_F(EndToEndTest, AFullDiskLeavesNoPartialCopyAndKeepsTheEarlierOne)
{
    // Larger than the file size limit below, so the copy's writes fail.
    const Bytes big = MakerFile(Meta(0, 0x01, Bytes(200000, 'x')));
    WriteBytes(Path("big.mid"), big);
    std::filesystem::create_directory(Path("no_Lyric"));
    WriteBytes(Path("no_Lyric/big.mid"), Text("earlier"));
    const Result result = Run({"big.mid"}, "trap '' XFSZ; ulimit -f 64;");
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("odelix: big.mid: cannot write no_Lyric/big.mid: File too large"), std::string::npos)
        << result.err;
    EXPECT_EQ(FolderEntries(Path("no_Lyric")), std::vector<std::string> {"big.mid"});
    EXPECT_EQ(ReadBytes(Path("no_Lyric/big.mid")), Text("earlier"));
    EXPECT_EQ(ReadBytes(Path("big.mid")), big);
}

TEST_F(EndToEndTest, AReadOnlyFolderFailsTheFileAndTheBatchGoesOn)
{
    std::filesystem::create_directory(Path("locked"));
    WriteBytes(Path("locked/song.mid"), MakerFile({}));
    WriteBytes(Path("free.mid"), MakerFile({}));
    std::filesystem::permissions(Path("locked"), std::filesystem::perms(0555));
    // Root writes into any folder, so run as an ordinary user then.
    std::string prefix;
    if (geteuid() == 0) {
        std::filesystem::permissions(folder_.Path(), std::filesystem::perms(0777));
        std::filesystem::permissions(output_.Path(), std::filesystem::perms(0777));
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    }
    const Result result = Run({"locked/song.mid", "free.mid"}, prefix);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "odelix: locked/song.mid: cannot create folder locked/no_Lyric: Permission denied\n");
    EXPECT_TRUE(FileExists(Path("no_Lyric/free.mid")));
}

TEST_F(EndToEndTest, HelpAndVersionConvertNothing)
{
    WriteBytes(Path("a.mid"), MakerFile({}));
    const Result help = Run({"a.mid", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: odelix"), std::string::npos);
    const Result version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("odelix ", 0), 0u);
    EXPECT_FALSE(FileExists(Path("no_Lyric")));
}

TEST_F(EndToEndTest, WithoutFilesOrADisplayItNamesTheCommandLineModeAndEnds)
{
    const std::string config = folder_ / "config";
    const Result result = Run({}, "timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_CONFIG_HOME=" + Quoted(config));
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("odelix: cannot open the window: no X display (DISPLAY is not set)\n"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("name them: odelix FILE.mid..."), std::string::npos) << result.err;
    EXPECT_FALSE(FileExists(config + "/odelix/win.ini"));
}

} // namespace
