// odelix.exe under Wine against the Linux program: the same copies byte for
// byte, the same exit status and lines on standard error, also for names
// that the ANSI code page cannot hold.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/shell_quote.h"
#include "tests/support/smf.h"
#include "tests/support/temp_folder.h"

using namespace smf;

namespace {

// Greek: outside the Western ANSI code page that Wine's prefix uses.
const std::string kGreek = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC";

struct Outcome {
    int status = -1;
    std::string err;
    // Every file under the folder, by its path there, with its bytes.
    std::map<std::string, Bytes> files;
};

Outcome RunIn(const TempFolder& folder, const std::string& program, const std::vector<std::string>& args)
{
    TempFolder output;
    std::string command = "cd " + Quoted(folder.Path().string()) + " && " + Quoted(program);
    for (const std::string& arg : args)
        command += " " + Quoted(arg);
    command += " >/dev/null 2>" + Quoted(output / "err");
    const int raw = std::system(command.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const Bytes err = ReadBytes(output / "err");
    outcome.err.assign(err.begin(), err.end());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path())) {
        if (entry.is_regular_file())
            outcome.files[std::filesystem::relative(entry.path(), folder.Path()).string()] =
                ReadBytes(entry.path().string());
    }
    return outcome;
}

// The same files, given to each program in a folder of its own.
class AgainstLinuxTest : public testing::Test {
protected:
    void Add(const std::string& name, const Bytes& bytes)
    {
        WriteBytes(linux_ / name, bytes);
        WriteBytes(windows_ / name, bytes);
    }

    void ExpectTheSame(const std::vector<std::string>& args)
    {
        const Outcome expected = RunIn(linux_, ODELIX_LINUX_BINARY, args);
        const Outcome actual = RunIn(windows_, ODELIX_BINARY, args);
        EXPECT_EQ(actual.status, expected.status);
        // The same lines, each ending in CR LF.
        std::string windowsLines;
        for (char c : expected.err)
            windowsLines += c == '\n' ? std::string("\r\n") : std::string(1, c);
        EXPECT_EQ(actual.err, windowsLines);
        EXPECT_EQ(actual.files.size(), expected.files.size());
        for (const auto& [name, bytes] : expected.files) {
            const auto found = actual.files.find(name);
            if (found == actual.files.end())
                ADD_FAILURE() << name << " is missing";
            else
                EXPECT_TRUE(found->second == bytes) << name << " differs";
        }
    }

    TempFolder linux_;
    TempFolder windows_;
};

TEST_F(AgainstLinuxTest, TheCorpusGivesTheSameCopiesStatusAndLines)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(ODELIX_CORPUS)) {
        const std::string name = entry.path().filename().string();
        Add(name, ReadBytes(entry.path().string()));
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 5u);
    // A long track, a running status and a lyric at every other event.
    Bytes events;
    for (int i = 0; i < 3000; ++i)
        events = Join({events, NoteOn(static_cast<std::uint32_t>(i % 200), 60, 64), Lyric(3, "la")});
    Add("long.mid", MakerFile(events));
    names.push_back("long.mid");
    ExpectTheSame(names);
}

TEST_F(AgainstLinuxTest, NamesWithBlanksAndGreekLetters)
{
    Add("my song.mid", MakerFile(Lyric(1, "a")));
    Add(kGreek + ".mid", MakerFile(Join({Lyric(1, "b"), NoteOn(1, 62, 70)})));
    Add(kGreek + " other.mid", Join({Header(0, 1), Track(EndOfTrack())}));
    ExpectTheSame({"my song.mid", kGreek + ".mid", kGreek + " other.mid"});
}

TEST_F(AgainstLinuxTest, AGreekFolder)
{
    std::filesystem::create_directory(FromUtf8(linux_ / kGreek));
    std::filesystem::create_directory(FromUtf8(windows_ / kGreek));
    Add(kGreek + "/" + kGreek + ".mid", MakerFile(Lyric(1, "c")));
    ExpectTheSame({kGreek + "/" + kGreek + ".mid"});
    EXPECT_TRUE(FileExists(windows_ / (kGreek + "/no_Lyric/" + kGreek + ".mid")));
}

// The README's recipe for cmd, typed at a prompt in a console (a terminal
// here, as Wine gives cmd its console): the refusal and failure lines show
// in the console, then the exit status.
TEST(CommandPrompt, StartWaitShowsTheLinesAndTheExitStatus)
{
    const char* exe = std::getenv("ODELIX_WINDOWS_EXE");
    ASSERT_NE(exe, nullptr) << "ODELIX_WINDOWS_EXE names the odelix.exe to test";
    TempFolder folder;
    std::filesystem::copy_file(exe, FromUtf8(folder / "odelix.exe"));
    WriteBytes(folder / "cut.mid", Bytes {'M', 'T', 'h', 'd'});
    WriteBytes(folder / "live song.mid", Join({Header(0, 1), Track(EndOfTrack())}));
    const std::string recipe = "@start /wait odelix.exe cut.mid \"live song.mid\"\r\n@echo status %ERRORLEVEL%\r\n";
    WriteBytes(folder / "recipe.bat", Bytes(recipe.begin(), recipe.end()));
    const std::string command = "cd " + Quoted(folder.Path().string()) +
        " && script -qec 'wine cmd /c recipe.bat' /dev/null </dev/null >" + Quoted(folder / "console") + " 2>&1";
    const int raw = std::system(command.c_str());
    // cmd ends with the last status, the program's.
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << raw;
    const Bytes bytes = ReadBytes(folder / "console");
    const std::string console(bytes.begin(), bytes.end());
    for (const std::string& line : {std::string("odelix: cut.mid: damaged at byte 4 (the file ends inside its header)"),
                                    std::string("odelix: live song.mid: not a Tunari file"), std::string("status 2")})
        EXPECT_NE(console.find(line), std::string::npos) << line << " is not in the console:\n" << console;
}

} // namespace
