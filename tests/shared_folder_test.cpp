// The program run by one user on files that another user planted in a
// folder both may write in: a FIFO under a .mid name, a no_Lyric that is a
// link into a private folder of the user's, and the permissions of the
// copies the user gets.  Both run as ordinary users (setpriv).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tests/oracle/plain_converter.h"
#include "tests/support/shell_quote.h"
#include "tests/support/smf.h"
#include "tests/support/temp_folder.h"

using namespace smf;

namespace {

constexpr uid_t kUser = 64101;
constexpr uid_t kOtherUser = 64102;

struct Outcome {
    int status = -1;
    std::string err;
};

// Runs a shell command as uid in folder; the program is bounded in time,
// so that a run that hangs fails the test (status 124) instead of holding it.
Outcome RunAs(uid_t uid, const std::string& folder, const std::string& command)
{
    const TempFolder records;
    std::filesystem::permissions(records.Path(), std::filesystem::perms(0777));
    const std::string err = records / "err";
    const std::string line = "cd " + Quoted(folder) + " && setpriv --reuid=" + std::to_string(uid) +
        " --regid=" + std::to_string(uid) + " --clear-groups sh -c " + Quoted(command) + " 2>" + Quoted(err);
    const int raw = std::system(line.c_str());
    std::ifstream file(err, std::ios::binary);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
            {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()}};
}

std::string Odelix(const std::string& arguments)
{
    return "timeout 20 " + Quoted(ODELIX_BINARY) + " " + arguments;
}

unsigned ModeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class SharedFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::permissions(temp_.Path(), std::filesystem::perms(0755));
        shared_ = temp_ / "shared";
        home_ = temp_ / "home";
        std::filesystem::create_directory(shared_);
        std::filesystem::permissions(shared_, std::filesystem::perms(0777));
        std::filesystem::create_directory(home_);
        ASSERT_EQ(chown(home_.c_str(), kUser, kUser), 0);
    }

    // A file made as uid would make it, with mode.
    static void Plant(const std::string& path, const Bytes& bytes, uid_t uid, unsigned mode)
    {
        WriteBytes(path, bytes);
        ASSERT_EQ(chown(path.c_str(), uid, uid), 0);
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
    }

    TempFolder temp_;
    std::string shared_;
    std::string home_;
};

TEST_F(SharedFolderTest, AFifoUnderAMidNameIsRefusedAtOnceWithoutAWriterSending)
{
    const std::string fifo = shared_ + "/x.mid";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(chown(fifo.c_str(), kOtherUser, kOtherUser), 0);
    // The other user's writer holds it open and sends nothing.
    const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    Plant(shared_ + "/good.mid", MakerFile({}), kUser, 0644);

    const Outcome run = RunAs(kUser, shared_, Odelix("x.mid good.mid"));
    close(writer);
    EXPECT_EQ(run.status, 2) << "124 is a run that hung on the FIFO";
    EXPECT_EQ(run.err, "odelix: x.mid: not a regular file\n");
    EXPECT_EQ(FolderEntries(shared_ + "/no_Lyric"), std::vector<std::string> {"good.mid"});
}

// The other user's no_Lyric leads into a private folder of the user's that
// holds a file of the copy's name: nothing there changes, and the file
// fails with the reason.  A link the user made is followed.
TEST_F(SharedFolderTest, ANoLyricLinkIsFollowedOnlyWhenTheUserMadeIt)
{
    const std::string notes = home_ + "/notes";
    std::filesystem::create_directory(notes);
    ASSERT_EQ(chown(notes.c_str(), kUser, kUser), 0);
    ASSERT_EQ(chmod(notes.c_str(), 0700), 0);
    const Bytes own = Text("the user's own notes");
    Plant(notes + "/song.mid", own, kUser, 0600);
    Plant(notes + "/.odelix-999999999-0.tmp", own, kUser, 0600);
    const Bytes source = MakerFile(Lyric(0, "la"));
    Plant(shared_ + "/song.mid", source, kOtherUser, 0644);

    for (const uid_t linker : {kOtherUser, kUser}) {
        SCOPED_TRACE(linker == kUser ? "made by the user" : "made by another user");
        const std::string link = shared_ + "/no_Lyric";
        std::filesystem::remove(link);
        std::filesystem::create_directory_symlink(notes, link);
        ASSERT_EQ(lchown(link.c_str(), linker, linker), 0);

        const Outcome run = RunAs(kUser, shared_, Odelix("song.mid"));
        if (linker == kOtherUser) {
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err, "odelix: song.mid: will not write into no_Lyric: it is a link that another user made\n");
            EXPECT_EQ(ReadBytes(notes + "/song.mid"), own);
            EXPECT_EQ(FolderEntries(notes), (std::vector<std::string> {".odelix-999999999-0.tmp", "song.mid"}));
            EXPECT_TRUE(std::filesystem::is_symlink(link));
        } else {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(ReadBytes(notes + "/song.mid"), oracle::PlainConvert(source, false).copy);
            EXPECT_EQ(FolderEntries(notes), std::vector<std::string> {"song.mid"}) << "a stale staging file goes";
        }
    }
}

struct ModeCase {
    const char* name;
    unsigned sourceMode;
    unsigned umask;
    int earlierCopyMode; // -1: no copy yet
    unsigned copyMode;
};

void PrintTo(const ModeCase& row, std::ostream* out)
{
    *out << row.name;
}

const ModeCase kModeCases[] = {
    {"PrivateSource", 0600, 022, -1, 0600},
    {"GroupReadableUnderAStrictUmask", 0640, 077, -1, 0600},
    {"OpenSourceUnderTheUsualUmask", 0664, 022, -1, 0644},
    {"AReplacedCopyKeepsItsMode", 0644, 022, 0600, 0600},
    {"AReplacedCopyKeepsAWiderMode", 0600, 077, 0664, 0664},
};

class CopyModeTest : public SharedFolderTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(CopyModeTest, TheCopyTakesTheSourcesPermissionsLessTheUmaskOrKeepsItsOwn)
{
    const ModeCase& row = GetParam();
    const Bytes source = MakerFile({});
    Plant(home_ + "/song.mid", source, kUser, row.sourceMode);
    if (row.earlierCopyMode >= 0) {
        std::filesystem::create_directory(home_ + "/no_Lyric");
        ASSERT_EQ(chown((home_ + "/no_Lyric").c_str(), kUser, kUser), 0);
        Plant(home_ + "/no_Lyric/song.mid", Text("earlier"), kUser, static_cast<unsigned>(row.earlierCopyMode));
    }
    char umaskText[8];
    std::snprintf(umaskText, sizeof umaskText, "%03o", row.umask);
    const Outcome run = RunAs(kUser, home_, "umask " + std::string(umaskText) + "; " + Odelix("song.mid"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(home_ + "/no_Lyric/song.mid"), oracle::PlainConvert(source, false).copy);
    EXPECT_EQ(ModeOf(home_ + "/no_Lyric/song.mid"), row.copyMode);
}

INSTANTIATE_TEST_SUITE_P(EachSource, CopyModeTest, testing::ValuesIn(kModeCases),
                         [](const testing::TestParamInfo<ModeCase>& row) { return row.param.name; });

// A copy the other user planted in their own no_Lyric gives the user's
// copy none of its permissions: the user's private file stays private.
TEST_F(SharedFolderTest, AnotherUsersFileAtTheCopysNamePassesOnNoPermissions)
{
    const std::string copies = shared_ + "/no_Lyric";
    std::filesystem::create_directory(copies);
    ASSERT_EQ(chown(copies.c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(chmod(copies.c_str(), 0777), 0);
    Plant(copies + "/song.mid", Text("planted"), kOtherUser, 0666);
    Plant(shared_ + "/song.mid", MakerFile({}), kUser, 0600);

    const Outcome run = RunAs(kUser, shared_, "umask 022; " + Odelix("song.mid"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ModeOf(copies + "/song.mid"), 0600U);
}

} // namespace
