// The built odelix program run as a user runs it: files in a folder, the
// exit status and what it prints.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/oracle/plain_converter.h"
#include "tests/support/shell_quote.h"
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

std::string AsText(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The program's lines with their ends as the tests spell them ("\n"). The
// Windows program must end each in CR LF, as Windows does.
std::string Lines(const std::string& text)
{
#if defined(ODELIX_CRLF_LINES)
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "a line without CR LF in: " << text;
        }
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        lines += text[i];
    }
    return lines;
#else
    return text;
#endif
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
        result.out = Lines(AsText(ReadBytes(output_ / "out")));
        result.err = Lines(AsText(ReadBytes(output_ / "err")));
        return result;
    }

    std::string Path(const std::string& name) const { return folder_ / name; }

    TempFolder folder_;
    TempFolder output_;
};

TEST_F(EndToEndTest, ConvertsTheNamedFilesAndNamesOnlyWhatItPassesOver)
{
    WriteBytes(Path("a.mid"), MakerFile(Join({Lyric(4, "la"), NoteOn(2, 60, 64)})));
    WriteBytes(Path("with blank.mid"), MakerFile({}));
    WriteBytes(Path("c.txt"), MakerFile({}));
    const Result result = Run({"a.mid", "with blank.mid", "c.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "odelix: c.txt: not a .mid file\n");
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

#if !defined(ODELIX_CRLF_LINES) // Windows names hold no C0 controls
TEST_F(EndToEndTest, NamesWithControlsAreQuotedOneLineEachAndTheShellReadsThemBack)
{
    // A title change and a forged line in a name, and a folder name with a
    // line end in the reason.
    const std::string title = "t\x1B]0;owned\a\r\nodelix: fine.mid: converted.mid";
    const std::string folder = "d\n";
    WriteBytes(Path(title), Join({Header(0, 1), Track(EndOfTrack())}));
    std::filesystem::create_directory(Path(folder));
    WriteBytes(Path(folder + "/song.mid"), MakerFile({}));
    WriteBytes(Path(folder + "/no_Lyric"), Text("in the way"));
    const Result result = Run({title, folder + "/song.mid", "x\x1B[2J.txt"});
    EXPECT_EQ(result.status, 2);
    const std::string quotedTitle = "'t'$'\\033'']0;owned'$'\\a\\r\\n''odelix: fine.mid: converted.mid'";
    const std::string quotedSong = "'d'$'\\n''/song.mid'";
    const std::string lines[] = {
        "odelix: " + quotedTitle + ": not a Tunari file\n",
        "odelix: " + quotedSong + ": cannot create folder 'd'$'\\n''/no_Lyric': a file of that name is in the way\n",
        "odelix: 'x'$'\\033''[2J.txt': not a .mid file\n",
    };
    EXPECT_EQ(result.err, lines[0] + lines[1] + lines[2]);
    // What a user copies from a line names the file.
    for (const std::string& quoted : {quotedTitle, quotedSong}) {
        const std::string command = "cd " + Quoted(folder_.Path().string()) + " && test -f " + quoted;
        EXPECT_EQ(std::system(("bash -c " + Quoted(command)).c_str()), 0) << quoted;
    }
}
#endif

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

TEST_F(EndToEndTest, ADenseRunningStatusTrackOfSeveralMebibytesConvertsAsThePlainConverterDoes)
{
    const Bytes source = DenseRunningStatusFile(3 << 20);
    WriteBytes(Path("dense.mid"), source);
    const Result result = Run({"dense.mid"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    ASSERT_TRUE(FileExists(Path("no_Lyric/dense.mid")));
    EXPECT_TRUE(SameBytes(ReadBytes(Path("no_Lyric/dense.mid")), oracle::PlainConvert(source, false).copy));
}

// A file described as runs of bytes, each followed by a run of zeros, so
// that gigabytes of zeros can be written as holes and read back in pieces.
struct Stretch {
    Bytes bytes;
    std::uint64_t zeros = 0;
};

std::uint64_t SizeOf(const std::vector<Stretch>& runs)
{
    std::uint64_t size = 0;
    for (const Stretch& run : runs)
        size += run.bytes.size() + run.zeros;
    return size;
}

Bytes BigEndian32(std::uint64_t value)
{
    return {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
            static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
}

// A system exclusive event at delta 0 holding `length` zero bytes.
Stretch ZeroSysex(std::uint32_t length)
{
    return Stretch {Join({Bytes {0x00, 0xF0}, VarLen(length)}), length};
}

// Track chunks whose events are runs; the length is worked out.
std::vector<Stretch> TrackOfRuns(std::vector<Stretch> events)
{
    std::vector<Stretch> runs {Stretch {Join({Text("MTrk"), BigEndian32(SizeOf(events))})}};
    runs.insert(runs.end(), events.begin(), events.end());
    return runs;
}

void WriteSparse(const std::string& path, const std::vector<Stretch>& runs)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    std::uint64_t offset = 0;
    for (const Stretch& run : runs) {
        ASSERT_EQ(pwrite(fd, run.bytes.data(), run.bytes.size(), static_cast<off_t>(offset)),
                  static_cast<ssize_t>(run.bytes.size()));
        offset += run.bytes.size() + run.zeros;
    }
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(offset)), 0);
    close(fd);
}

// Where the file first differs from the stretches; its size when it does not.
std::uint64_t FirstDifference(const std::string& path, const std::vector<Stretch>& stretches)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    std::uint64_t offset = 0;
    // Reads count bytes; the offset of the first one not equal to what
    // `expected` gives for its place in the stretch, or none.
    auto differs = [&](std::uint64_t count, auto expected) {
        for (std::uint64_t done = 0; done < count;) {
            const auto piece = static_cast<std::streamsize>(std::min<std::uint64_t>(count - done, buffer.size()));
            if (!file.read(buffer.data(), piece))
                return true;
            for (std::streamsize i = 0; i < piece; ++i)
                if (static_cast<unsigned char>(buffer[i]) != expected(done + i)) {
                    offset += done + i;
                    return true;
                }
            done += piece;
        }
        offset += count;
        return false;
    };
    for (const Stretch& stretch : stretches) {
        if (differs(stretch.bytes.size(), [&](std::uint64_t i) { return stretch.bytes[i]; }) ||
            differs(stretch.zeros, [](std::uint64_t) { return 0; }))
            return offset;
    }
    return file.peek() == std::char_traits<char>::eof() ? offset : offset + 1;
}

TEST_F(EndToEndTest, AFileOfMoreThanFourGibibytesConvertsExactly)
{
#ifdef ODELIX_SANITIZED
    GTEST_SKIP() << "the file of more than 4 GiB is converted only without sanitizers, where it is quick";
#endif
    // The first track ends just past 4 GiB, so the second track's header and
    // its lyric lie beyond it.
    constexpr std::uint32_t kBig = 0x0FFFFFFF;
    std::vector<Stretch> first {Stretch {Marker()}};
    for (int i = 0; i < 15; ++i)
        first.push_back(ZeroSysex(kBig));
    first.push_back(ZeroSysex(0));
    first.push_back(Stretch {EndOfTrack()});
    const std::uint64_t firstEnd = 14 + 8 + SizeOf(first);
    first[16] = ZeroSysex(static_cast<std::uint32_t>((std::uint64_t {1} << 32) + 8 - firstEnd));
    const std::vector<Stretch> head {Stretch {Header(1, 2)}};
    const std::vector<Stretch> firstTrack = TrackOfRuns(first);
    ASSERT_GT(14 + SizeOf(firstTrack), std::uint64_t {1} << 32);

    auto file = [&](const Bytes& secondEvents) {
        std::vector<Stretch> runs = head;
        runs.insert(runs.end(), firstTrack.begin(), firstTrack.end());
        const std::vector<Stretch> second = TrackOfRuns({ZeroSysex(1000), Stretch {secondEvents}});
        runs.insert(runs.end(), second.begin(), second.end());
        return runs;
    };
    const std::vector<Stretch> source = file(Join({Lyric(7, "past 4 GiB"), NoteOn(5, 60, 64), EndOfTrack()}));
    const std::vector<Stretch> expected = file(Join({NoteOn(12, 60, 64), EndOfTrack()}));

    // The copy takes real space, the sparse source next to none.
    const std::filesystem::space_info space = std::filesystem::space(folder_.Path());
    if (space.available < SizeOf(expected) + (std::uint64_t {1} << 30))
        GTEST_SKIP() << "not enough free space for the copy of a file of " << SizeOf(source) << " bytes";

    WriteSparse(Path("big.mid"), source);
    const Result result = Run({"big.mid"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    std::error_code error;
    EXPECT_EQ(std::filesystem::file_size(Path("no_Lyric/big.mid"), error), SizeOf(expected)) << error.message();
    EXPECT_EQ(FirstDifference(Path("no_Lyric/big.mid"), expected), SizeOf(expected));
}

// Bytes the process has read so far (/proc/PID/io), or -1 once it is gone.
long long BytesReadBy(pid_t process)
{
    std::ifstream io("/proc/" + std::to_string(process) + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return -1;
}

// Polls until done() holds, for at most a minute.
template <typename Condition> bool WaitFor(Condition done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Whether the file system of folder makes files without a name, as the
// program's staging files are made on Linux.
bool MakesUnnamedFiles(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR, 0600);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

TEST_F(EndToEndTest, AKilledRunLeavesNothingBehindInNoLyric)
{
    // 768 MiB of system exclusive data, written as holes: long enough in
    // the converting to be caught under way.
    std::vector<Stretch> events {Stretch {Marker()}};
    for (int i = 0; i < 3; ++i)
        events.push_back(ZeroSysex(0x0FFFFFFF));
    events.push_back(Stretch {EndOfTrack()});
    std::vector<Stretch> runs {Stretch {Header(0, 1)}};
    const std::vector<Stretch> track = TrackOfRuns(events);
    runs.insert(runs.end(), track.begin(), track.end());
    WriteSparse(Path("big.mid"), runs);
    WriteBytes(Path("small.mid"), MakerFile(Join({Lyric(0, "la"), NoteOn(1, 60, 64)})));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        if (chdir(folder_.Path().c_str()) == 0)
            execl(ODELIX_BINARY, ODELIX_BINARY, "big.mid", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Under way: the folder is made, and then the source read on.
    long long readBefore = -1;
    int status = 0;
    bool ended = false;
    const bool started = WaitFor([&] {
        ended = waitpid(child, &status, WNOHANG) == child;
        if (readBefore < 0 && std::filesystem::is_directory(Path("no_Lyric")))
            readBefore = BytesReadBy(child);
        return ended || (readBefore >= 0 && BytesReadBy(child) > readBefore + (8 << 20));
    });
    if (!ended) {
        kill(child, SIGKILL);
        ASSERT_EQ(waitpid(child, &status, 0), child);
    }
    ASSERT_TRUE(started) << "the conversion was not seen under way";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the conversion ended before it was killed: status " << status;

    const std::vector<std::string> left = FolderEntries(Path("no_Lyric"));
    if (MakesUnnamedFiles(Path("no_Lyric"))) {
        EXPECT_EQ(left, std::vector<std::string> {});
    } else {
        for (const std::string& name : left)
            EXPECT_EQ(name.rfind(".odelix-", 0), 0u) << name;
    }

    const Result result = Run({"small.mid"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(FolderEntries(Path("no_Lyric")), std::vector<std::string> {"small.mid"});
    EXPECT_EQ(ReadBytes(Path("no_Lyric/small.mid")), MakerFile(NoteOn(1, 60, 64)));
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

// Without an X display the window cannot open, whatever driver SDL is told
// to use and whatever Wayland display there is; the answer comes at once.
TEST_F(EndToEndTest, WithoutFilesOrAnXDisplayItSaysSoAtOnceAndNamesTheCommandLineMode)
{
    const std::string config = folder_ / "config";
    const std::string wayland = "WAYLAND_DISPLAY=" + Quoted(folder_ / "wayland-0");
    const std::string environments[] = {
        "-u SDL_VIDEODRIVER -u WAYLAND_DISPLAY",
        "SDL_VIDEODRIVER=wayland " + wayland,
        "-u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen",
        "-u SDL_VIDEODRIVER " + wayland,
    };
    for (const std::string& environment : environments) {
        SCOPED_TRACE(environment);
        const auto start = std::chrono::steady_clock::now();
        const Result result =
            Run({}, "timeout 60 env -u DISPLAY " + environment + " XDG_CONFIG_HOME=" + Quoted(config));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err.rfind("odelix: the window needs an X display (Xwayland on Wayland desktops); none could "
                                   "be opened\n",
                                   0),
                  0u)
            << result.err;
        EXPECT_NE(result.err.find("name them: odelix FILE.mid..."), std::string::npos) << result.err;
        // It ends at once (under 0.1 s here); the bound only tells that
        // from a program that waits for a window that never comes.
        EXPECT_LT(took, std::chrono::seconds(10));
        EXPECT_FALSE(FileExists(config + "/odelix/win.ini"));
    }
}

// The shared objects the dynamic loader mapped, as LD_DEBUG=files tells
// them on standard error.
std::vector<std::string> LoadedFiles(const std::string& loaderLog)
{
    std::vector<std::string> files;
    for (std::size_t at = loaderLog.find("file="); at != std::string::npos; at = loaderLog.find("file=", at)) {
        at += 5;
        const std::size_t end = loaderLog.find_first_of(" \t\n", at);
        files.push_back(loaderLog.substr(at, end - at));
    }
    return files;
}

// Names of the window system's libraries and of what they bring along.
const char* const kWindowLibraries[] = {
    "odelix-window", "libSDL2",     "libX11", "libxcb",    "libXext",    "libXcursor", "libXi",    "libXrandr",
    "libXss",        "libfreetype", "libpng", "libasound", "libpulse",   "libwayland", "libdecor", "libdrm",
    "libgbm",        "libGL",       "libEGL", "libdbus",   "libsndfile", "libsystemd",
};

std::vector<std::string> WindowLibrariesAmong(const std::vector<std::string>& files)
{
    std::vector<std::string> found;
    for (const std::string& file : files) {
        for (const char* library : kWindowLibraries) {
            if (file.find(library) != std::string::npos)
                found.push_back(file);
        }
    }
    return found;
}

std::string Listed(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + " ";
    return text;
}

TEST_F(EndToEndTest, CommandLineModeMapsNoWindowLibrary)
{
    WriteBytes(Path("a.mid"), MakerFile(Join({Lyric(4, "la"), NoteOn(2, 60, 64)})));
    WriteBytes(Path("other.mid"), Join({Header(1, 1), Track(EndOfTrack())}));
    const std::vector<std::vector<std::string>> commands = {{"a.mid"},
                                                            {"a.mid", "other.mid", "gone.mid"},
                                                            {"--version"},
                                                            {"--help"}};
    for (const auto& args : commands) {
        const Result result = Run(args, "env LD_DEBUG=files");
        const std::vector<std::string> loaded = LoadedFiles(result.err);
        ASSERT_FALSE(loaded.empty()) << "the loader told nothing: " << result.err;
        EXPECT_TRUE(WindowLibrariesAmong(loaded).empty())
            << "odelix " << Listed(args) << "mapped " << Listed(WindowLibrariesAmong(loaded));
    }
    EXPECT_EQ(ReadBytes(Path("no_Lyric/a.mid")), MakerFile(NoteOn(6, 60, 64)));
}

TEST_F(EndToEndTest, TheWindowModeLoadsItsModuleFromBesideTheProgram)
{
    const std::string noDisplay =
        "timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_CONFIG_HOME=" + Quoted(folder_ / "config");
    const Result result = Run({}, noDisplay + " LD_DEBUG=files");
    EXPECT_EQ(result.status, 2);
    const std::vector<std::string> loaded = LoadedFiles(result.err);
    const std::string module = (std::filesystem::path(ODELIX_BINARY).parent_path() / "odelix-window.so").string();
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), module), loaded.end()) << Listed(loaded);
    EXPECT_FALSE(WindowLibrariesAmong(loaded).empty()) << Listed(loaded);

    // A program installed without its module says so and ends.
    const std::filesystem::path alone = folder_.Path() / "bin" / "odelix";
    std::filesystem::create_directories(alone.parent_path());
    std::filesystem::copy_file(ODELIX_BINARY, alone);
    const int raw = std::system((noDisplay + " " + Quoted(alone.string()) + " 2>" + Quoted(output_ / "err")).c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << raw;
    const std::string err = AsText(ReadBytes(output_ / "err"));
    // Neither beside it nor where it would be installed.
    EXPECT_NE(err.find("odelix: cannot open the window: its module is missing or broken: " +
                       alone.parent_path().string() + "/../"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("/odelix-window.so: cannot open shared object file"), std::string::npos) << err;
    EXPECT_NE(err.find("name them: odelix FILE.mid..."), std::string::npos) << err;
}

} // namespace
