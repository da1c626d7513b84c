// odelix.exe under Wine against the Linux program: the same copies byte for
// byte, the same exit status and lines on standard error, also for names
// that the ANSI code page cannot hold.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "tests/support/smf.h"
#include "tests/support/temp_folder.h"

using namespace smf;

namespace {

// Greek: outside the Western ANSI code page that Wine's prefix uses.
const std::string kGreek = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC";

std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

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
        EXPECT_EQ(actual.err, expected.err);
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

} // namespace
