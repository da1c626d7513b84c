// The profile (WIN.INI) kept in the user's configuration folder.
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/api/win_api.h"
#include "platform/api/win_profile.h"
#include "tests/support/file_times.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/shell_quote.h"
#include "tests/support/temp_folder.h"

namespace {

// Sets an environment variable (or removes it, for nullopt) for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name)
    {
        // The pointer from getenv may go stale once the variable is set or removed, so the old
        // text is copied into old_ before Set runs.
        if (const char* old = getenv(name))
            old_ = old;
        Set(value);
    }
    // A copy would put the old value back a second time, at the end of its own scope.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    // A variable that was unset before is removed again, not left empty. Nested scopes on the same
    // variable must end in reverse order, as locals and members do, so that each one puts back
    // what it found.
    ~ScopedEnv() { Set(old_); }

private:
    // An empty string still sets the variable; only nullopt removes it.
    void Set(const std::optional<std::string>& value)
    {
        if (value)
            setenv(name_, value->c_str(), 1);
        else
            unsetenv(name_);
    }

    // Only the pointer is kept, so the name must outlive the object. The callers pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Copies byte for byte, zero bytes included, so UTF-16 contents can be compared as a string.
std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

Bytes BytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Follows a link to its target. If stat fails, the test is marked as failed but goes on, and the
// zeroed info gives mode 0. The mask drops the file type and keeps the permission, set-id and
// sticky bits.
mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// GoogleTest builds a new fixture object for each test, so no test sees a profile that another one
// stored. The odelix folder is not there until Store or a successful write makes it.
class ProfileTest : public testing::Test {
protected:
    std::string Folder() const { return config_ / "odelix"; }
    std::string File() const { return config_ / "odelix/win.ini"; }

    // Puts exact bytes in place without going through WriteProfileString, so a test controls line
    // endings, marks and stray blanks. It may be called again in the same test, since an existing
    // folder is no error.
    void Store(const std::string& text)
    {
        std::filesystem::create_directories(Folder());
        WriteBytes(File(), BytesOf(text));
    }
    std::string Stored() const { return Text(ReadBytes(File())); }

    // Also checks on each call that the returned count is the text's length without its NUL. Use
    // it for single values only: a list of names has NULs inside, and the length would stop at the
    // first one.
    static std::string String(LPCSTR section, LPCSTR key, LPCSTR fallback = "<default>")
    {
        char buffer[256];
        const DWORD count = GetProfileString(section, key, fallback, buffer, sizeof buffer);
        EXPECT_EQ(count, std::char_traits<char>::length(buffer));
        return buffer;
    }

    // The order of these two members matters: xdg_ takes its value from config_, so config_ must
    // be built first. On the way out the variable is restored before the folder object goes.
    TempFolder config_;
    ScopedEnv xdg_ {"XDG_CONFIG_HOME", config_.Path().string()};
};

TEST_F(ProfileTest, MissingProfileSectionOrKeyGivesTheDefault)
{
    EXPECT_EQ(GetProfileInt("Tunari Odelix", "x", 42), 42u);
    // The result is unsigned, so a negative default comes back as its 32-bit pattern: -3 becomes
    // 4294967293.
    EXPECT_EQ(GetProfileInt("Tunari Odelix", "x", -3), static_cast<UINT>(-3));
    EXPECT_EQ(String("Tunari Odelix", "x"), "<default>");
    // A null default counts as an empty string.
    EXPECT_EQ(String("Tunari Odelix", "x", nullptr), "");

    // The key x exists, but only under [Other]. A lookup that ignored sections would give 1 here
    // instead of 42.
    Store("[Other]\nx=1\n[Tunari Odelix]\ny=2\n");
    EXPECT_EQ(GetProfileInt("Missing", "x", 42), 42u);
    EXPECT_EQ(GetProfileInt("Tunari Odelix", "x", 42), 42u);
    EXPECT_EQ(String("Tunari Odelix", "x"), "<default>");
    EXPECT_FALSE(FileExists(config_ / "odelix/.win.ini")) << "reading writes nothing";
}

TEST_F(ProfileTest, GetProfileIntParsesLeadingDecimalDigits)
{
    struct Case {
        const char* line; // the key's line in the file, or nullptr for none
        UINT expected;
    };
    // A key that is present never gives the default 99, even when its value has no digits: "abc",
    // "-" and an empty value all give 0. Quotes come off before blanks are skipped, so " 7 " in
    // quotes is 7. The largest 32-bit number is kept, and the one after it gives 0.
    const Case cases[] = {
        {nullptr, 99u},
        {"k=-5", static_cast<UINT>(-5)},
        {"k=257", 257u},
        {"k=12abc", 12u},
        {"k=abc", 0u},
        {"k= 7 ", 7u},
        {"k=\" 7 \"", 7u},
        {"k=+3", 3u},
        {"k=", 0u},
        {"k=-", 0u},
        {"k=4294967295", 4294967295u},
        {"k=4294967296", 0u},
        {"k=-0", 0u},
        {"k=1 2", 1u},
    };
    for (const Case& c : cases) {
        // The row without a line still writes the section with another key in it, so what is
        // tested is a missing key and not a missing section.
        Store(std::string("[S]\n") + (c.line ? c.line : "other=1") + "\n");
        EXPECT_EQ(GetProfileInt("S", "k", 99), c.expected) << (c.line ? c.line : "(no key)");
    }
}

TEST_F(ProfileTest, GetProfileStringTrimsUnquotesAndTruncates)
{
    // Blanks around the key and the value are dropped. A pair of quotes is removed and protects
    // the blanks inside it, while a lone opening quote stays part of the value.
    Store("[S]\n  plain =  some value  \nquoted=\" padded \"\nhalf=\"open\nempty=\n");
    EXPECT_EQ(String("S", "plain"), "some value");
    EXPECT_EQ(String("S", "quoted"), " padded ");
    EXPECT_EQ(String("S", "half"), "\"open");
    EXPECT_EQ(String("S", "empty"), "") << "an empty value is a value, not the default";

    // The filler characters make a missing NUL show up. The size includes the NUL: with 5, "some
    // value" is cut to "some" and the count is 4. A default is cut in the same way.
    char buffer[8] = "#######";
    EXPECT_EQ(GetProfileString("S", "plain", "", buffer, 5), 4u);
    EXPECT_STREQ(buffer, "some");
    EXPECT_EQ(GetProfileString("S", "missing", "default", buffer, 4), 3u);
    EXPECT_STREQ(buffer, "def");
    EXPECT_EQ(GetProfileString("S", "plain", "", buffer, 1), 0u);
    EXPECT_STREQ(buffer, "");
    // The call before left a NUL here, so a mark is put back to reveal a write.
    buffer[0] = '#';
    EXPECT_EQ(GetProfileString("S", "plain", "", buffer, 0), 0u);
    EXPECT_EQ(buffer[0], '#') << "a buffer of size 0 is not written";
}

TEST_F(ProfileTest, NullKeyListsTheSectionsKeys)
{
    // The list should skip the comment line and leave out FIRST, which is the same key as first
    // when case is ignored. The spelling met first is the one listed.
    Store("[S]\nfirst=1\n; note\nSecond=2\nFIRST=3\n[T]\nthird=3\n");
    char buffer[64];
    DWORD count = GetProfileString("s", nullptr, "ignored", buffer, sizeof buffer);
    // The count covers each name with its own NUL but not the NUL that closes the list: 6 for
    // first and 7 for Second make 13, and count + 1 takes in the closing one.
    EXPECT_EQ(std::string(buffer, count + 1), std::string("first\0Second\0\0", 14));

    // Cut short, the list still ends in two NULs.
    count = GetProfileString("S", nullptr, "", buffer, 9);
    // Of the 9 bytes, two are reserved for the closing NULs. That leaves 7: "first", its NUL and
    // the S of Second.
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(std::string(buffer, 9), std::string("first\0S\0\0", 9));

    count = GetProfileString("Missing", nullptr, "", buffer, sizeof buffer);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(buffer[0], '\0');
}

TEST_F(ProfileTest, NamesMatchWithoutCaseAndTheFirstSectionCounts)
{
    // Blanks inside the brackets are not part of the section's name. X=5 comes before x=6, so the
    // first of two equal keys wins as well.
    Store("[ Tunari Odelix ]\nX=5\nx=6\n[tunari odelix]\ny=7\nx=9\n");
    EXPECT_EQ(GetProfileInt("TUNARI ODELIX", "x", -1), 5u);
    EXPECT_EQ(GetProfileInt("Tunari Odelix", "y", -1), static_cast<UINT>(-1))
        << "a key in a second section of the same name is not used";

    // The write must pick the same line that a read picks. The later x=6 and the x=9 in the second
    // section stay as they are.
    ASSERT_TRUE(WriteProfileString("TUNARI odelix", "X", "10"));
    EXPECT_EQ(Stored(), "[ Tunari Odelix ]\nX=10\nx=6\n[tunari odelix]\ny=7\nx=9\n");
}

TEST_F(ProfileTest, FirstWriteMakesAPrivateFolderAndFile)
{
    ASSERT_TRUE(WriteProfileString("Tunari Odelix", "x", "10"));
    EXPECT_EQ(Stored(), "[Tunari Odelix]\nx=10\n");
    EXPECT_EQ(ModeOf(Folder()), 0700u);
    EXPECT_EQ(ModeOf(File()), 0600u);
    // Nothing but the profile may be left in the folder, so a working file used for the write has
    // to be gone.
    EXPECT_EQ(FolderEntries(Folder()), std::vector<std::string> {"win.ini"});
    EXPECT_EQ(GetProfileInt("Tunari Odelix", "x", 0), 10u);
}

TEST_F(ProfileTest, WritesKeepTheRestOfTheFile)
{
    const std::string before =
        "; my settings\n"
        "[Desktop]\n"
        "Wallpaper=(None)\n"
        "\n"
        "[Tunari Odelix]\n"
        "; kept by hand\n"
        "Window = 1 2 3\n"
        "Unknown=keep me\n"
        "x=3\n"
        "\n"
        "[fonts]\n"
        "Arial=arial.ttf\n";
    Store(before);
    // The key is given as X, but the line keeps the file's own spelling: x=3 becomes x=10. The
    // next write lands after that line and before the blank line that sets off [fonts].
    ASSERT_TRUE(WriteProfileString("Tunari Odelix", "X", "10"));
    ASSERT_TRUE(WriteProfileString("Tunari Odelix", "added", "yes"));
    ASSERT_TRUE(WriteProfileString("Sounds", "Beep", "on"));
    EXPECT_EQ(Stored(),
              "; my settings\n"
              "[Desktop]\n"
              "Wallpaper=(None)\n"
              "\n"
              "[Tunari Odelix]\n"
              "; kept by hand\n"
              "Window = 1 2 3\n"
              "Unknown=keep me\n"
              "x=10\n"
              "added=yes\n"
              "\n"
              "[fonts]\n"
              "Arial=arial.ttf\n"
              "\n"
              "[Sounds]\n"
              "Beep=on\n");
}

TEST_F(ProfileTest, EachWriteChangesOnlyItsLines)
{
    struct Case {
        const char* name;
        std::string before;
        LPCSTR section;
        LPCSTR key;
        LPCSTR value;
        std::string after;
    };
    // A null value deletes the key, and a null key deletes the section with its comments and the
    // blank lines after it. New lines take the file's own ending, CRLF or LF. A lone carriage
    // return at the end is not a line ending, so "x=1\r" first gets a newline, then the blank
    // line, then the new section.
    const Case cases[] = {
        {"replace in place", "[A]\n; c\n  Key = old  \nz=1\n", "a", "KEY", "new", "[A]\n; c\nKey=new\nz=1\n"},
        {"add after the section's last line", "[A]\nx=1\n\n\n[B]\ny=2\n", "A", "n", "v",
         "[A]\nx=1\nn=v\n\n\n[B]\ny=2\n"},
        {"add to an empty section", "[A]\n[B]\n", "A", "n", "v", "[A]\nn=v\n[B]\n"},
        {"new section after a blank line", "[A]\nx=1\n\n", "New", "k", "v", "[A]\nx=1\n\n[New]\nk=v\n"},
        {"last line without an ending", "[A]\nx=1", "A", "y", "2", "[A]\nx=1\ny=2\n"},
        {"new section, no final ending", "[A]\nx=1", "B", "y", "2", "[A]\nx=1\n\n[B]\ny=2\n"},
        {"a carriage return ends the file", "[A]\nx=1\r", "B", "y", "2", "[A]\nx=1\r\n\n[B]\ny=2\n"},
        {"CRLF add", "[A]\r\nx=1\r\n", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
        {"CRLF new section", "[A]\r\nx=1\r\n", "B", "k", "v", "[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n"},
        {"CRLF replace", "[A]\r\nx=1\r\ny=2\r\n", "A", "x", "9", "[A]\r\nx=9\r\ny=2\r\n"},
        {"a key before any section is in none", "x=1\n[A]\n", "A", "x", "2", "x=1\n[A]\nx=2\n"},
        {"lines without '=' stay", "[A]\njunk line\nx=1\n", "A", "x", "2", "[A]\njunk line\nx=2\n"},
        {"8-bit bytes stay", "[A]\nn=\xE9t\xE9\n", "A", "m", "\xFC", "[A]\nn=\xE9t\xE9\nm=\xFC\n"},
        {"delete a key", "[A]\nx=1\ny=2\n[B]\nx=3\n", "A", "X", nullptr, "[A]\ny=2\n[B]\nx=3\n"},
        {"delete a missing key", "[A]\ny=2\n", "A", "x", nullptr, "[A]\ny=2\n"},
        {"delete a section", "[A]\nx=1\n\n[B]\n; b\ny=2\n\n[C]\nz=3\n", "b", nullptr, nullptr,
         "[A]\nx=1\n\n[C]\nz=3\n"},
        {"delete the last section", "[A]\nx=1\n\n[B]\ny=2\n", "B", nullptr, nullptr, "[A]\nx=1\n"},
    };
    for (const Case& c : cases) {
        Store(c.before);
        // Deleting a key that is not there also counts as success.
        EXPECT_TRUE(WriteProfileString(c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(Stored(), c.after) << c.name;
    }
}

TEST_F(ProfileTest, ReadsFollowTheFileFromCallToCall)
{
    ASSERT_TRUE(WriteProfileString("S", "k", "1"));
    // The new file has the same size as the one just written, so a size check alone would not tell
    // the next read that 1 has become 2.
    Store("[S]\nk=2\n");
    EXPECT_EQ(GetProfileInt("S", "k", 0), 2u);
    ASSERT_TRUE(WriteProfileString("S", "k", nullptr));
    EXPECT_EQ(GetProfileInt("S", "k", 0), 0u);
}

// What a read learnt is kept while the file stays as it was: another
// program's change between two reads is seen however it was made, also
// when it keeps the size and puts the modification time back, on a profile
// last changed long before (whose reads are kept) and on one changed just
// now.  Each way has a profile of its own.
TEST_F(ProfileTest, AnotherProgramsChangeBetweenTwoReadsIsSeen)
{
    // $1 the profile, $2 its modification time (touch's @SECONDS.NANOSECONDS),
    // $3 the new value of k.
    const struct Way {
        const char* name;
        const char* command;
    } ways[] = {
        {"rewritten in place", R"(printf '[S]\nk=%s\n' "$3" >"$1")"},
        {"rewritten in place, its time put back", R"(printf '[S]\nk=%s\n' "$3" >"$1" && touch -m -d "$2" "$1")"},
        {"replaced by a renamed file", R"(printf '[S]\nk=%s\n' "$3" >"$1.new" && mv "$1.new" "$1")"},
    };
    // Entry i of homes, profiles and ways belong together. The folders must last through both
    // passes below.
    std::vector<std::unique_ptr<TempFolder>> homes;
    std::vector<std::string> profiles;
    for (std::size_t i = 0; i < std::size(ways); ++i) {
        homes.push_back(std::make_unique<TempFolder>());
        profiles.push_back(*homes.back() / "odelix/win.ini");
        std::filesystem::create_directories(homes.back()->Path() / "odelix");
        WriteBytes(profiles.back(), BytesOf("[S]\nk=1\n"));
    }
    // One wait serves every profile. The commands of the first pass then change them all, which is
    // what makes them "just now" in the second.
    ASSERT_TRUE(WaitUntilUnchangedFor(profiles, 2));

    for (const char* last : {"long before", "just now"}) {
        for (std::size_t i = 0; i < std::size(ways); ++i) {
            SCOPED_TRACE(std::string(ways[i].name) + ", the profile last changed " + last);
            const ScopedEnv home("XDG_CONFIG_HOME", homes[i]->Path().string());
            // This read gives the library something to keep. It returns 1 in the first pass and 2
            // in the second, so the new value stays one digit and the file's size does not change.
            const UINT before = GetProfileInt("S", "k", 0);
            struct stat info {};
            ASSERT_EQ(stat(profiles[i].c_str(), &info), 0);
            char modified[64];
            // The nanoseconds are padded to nine digits because they follow a decimal point: 5
            // must become .000000005, since .5 would be half a second.
            std::snprintf(modified, sizeof modified, "@%lld.%09ld", static_cast<long long>(info.st_mtim.tv_sec),
                          info.st_mtim.tv_nsec);
            // The word after the command string becomes $0, so the extra "sh" is needed to make
            // the profile $1.
            const std::string command = "sh -c " + Quoted(ways[i].command) + " sh " + Quoted(profiles[i]) + " " +
                modified + " " + std::to_string(before + 1);
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            EXPECT_EQ(GetProfileInt("S", "k", 0), before + 1);
        }
    }
}

TEST_F(ProfileTest, DeletingFromAMissingProfileMakesNoFile)
{
    EXPECT_TRUE(WriteProfileString("S", "k", nullptr));
    EXPECT_TRUE(WriteProfileString("S", nullptr, nullptr));
    EXPECT_FALSE(FileExists(File()));
}

TEST_F(ProfileTest, WithoutAUsableConfigHomeTheProfileIsUnderHome)
{
    // Unset, empty and relative values are all passed over in favour of HOME.
    const std::optional<std::string> unusable[] = {std::nullopt, "", "relative/config"};
    for (const auto& value : unusable) {
        // A new home for each value means that every round has to create .config itself, whose
        // mode is checked below.
        TempFolder home;
        ScopedEnv homeEnv("HOME", home.Path().string());
        ScopedEnv xdg("XDG_CONFIG_HOME", value);
        ASSERT_TRUE(WriteProfileString("S", "k", "5")) << value.value_or("(unset)");
        EXPECT_EQ(Text(ReadBytes(home / ".config/odelix/win.ini")), "[S]\nk=5\n");
        EXPECT_EQ(GetProfileInt("S", "k", 0), 5u);
        EXPECT_EQ(ModeOf(home / ".config"), 0700u);
    }
    EXPECT_FALSE(FileExists(File()));
}

TEST_F(ProfileTest, AFileInPlaceOfTheFolderFailsTheWrite)
{
    const Bytes blocker = BytesOf("not a folder");
    WriteBytes(Folder(), blocker);
    // Clears the last error, so the code checked below must come from this write.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(WriteProfileString("S", "k", "1"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(ReadBytes(Folder()), blocker);
    EXPECT_EQ(GetProfileInt("S", "k", 7), 7u);
}

TEST_F(ProfileTest, AReadOnlyFolderFailsTheWriteAndKeepsTheProfile)
{
    // Permission bits do not hold root back, so the checks below mean something only for an
    // ordinary user. When the helper returns true, this run leaves them out.
    if (RanAsOrdinaryUser())
        return;
    Store("[S]\nk=1\n");
    // Only the folder loses its write permission. The file's own mode is not touched, so the
    // refusal comes from the folder.
    ASSERT_EQ(chmod(Folder().c_str(), 0500), 0);
    EXPECT_FALSE(WriteProfileString("S", "k", "2"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Stored(), "[S]\nk=1\n");
    EXPECT_EQ(FolderEntries(Folder()), std::vector<std::string> {"win.ini"});
}

// A write that fails halfway, even for root: the file size limit stops the
// new contents part way through.
TEST_F(ProfileTest, AFailedWriteLeavesTheOldProfileAndNoTemporaryFile)
{
    const std::string before = "[S]\nk=1\n";
    Store(before);
    const std::string longValue(4096, 'v');

    rlimit oldLimit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    // By default SIGXFSZ ends the process. With the signal ignored, the write that passes the
    // limit fails with an error instead, and the test can go on.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction oldAction {};
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &oldAction), 0);
    // Only the soft limit is lowered. The hard limit stays, so the old value can be put back
    // without privileges.
    rlimit small = oldLimit;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const BOOL written = WriteProfileString("S", "k", longValue.c_str());
    // Taken at once, before the calls that restore the limit and the signal can disturb it.
    const DWORD error = GetLastError();
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    sigaction(SIGXFSZ, &oldAction, nullptr);

    EXPECT_FALSE(written);
    EXPECT_EQ(error, ERROR_FILE_TOO_LARGE);
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(FolderEntries(Folder()), std::vector<std::string> {"win.ini"});
}

TEST_F(ProfileTest, ALinkedProfileIsReplacedWhereItLives)
{
    std::filesystem::create_directories(Folder());
    std::filesystem::create_directories(config_ / "real");
    const std::string real = config_ / "real/profile.ini";
    WriteBytes(real, BytesOf("[S]\nk=1\n"));
    // A mode other than the 0600 of a newly made profile, so that the check below can tell a kept
    // mode from a fresh one.
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    // A relative target is resolved from the link's own folder, so it starts at odelix and goes up
    // one level to reach real.
    std::filesystem::create_symlink("../real/profile.ini", File());

    ASSERT_TRUE(WriteProfileString("S", "k", "2"));
    // Renaming new contents over the link's own path would turn it into a plain file, so the write
    // has to work on the file it points to.
    EXPECT_TRUE(std::filesystem::is_symlink(File()));
    EXPECT_EQ(std::filesystem::read_symlink(File()), "../real/profile.ini");
    EXPECT_EQ(Text(ReadBytes(real)), "[S]\nk=2\n");
    EXPECT_EQ(ModeOf(real), 0640u) << "the replacement keeps the file's mode";
    EXPECT_EQ(FolderEntries(config_ / "real"), std::vector<std::string> {"profile.ini"});
}

// A line break in a name or value would make lines the caller never wrote.
TEST_F(ProfileTest, BadArgumentsAreRefused)
{
    // The first value would add a section [T] if it were let through. A section's name is checked
    // even when the call would only delete, and a null section is refused too.
    const struct Case {
        LPCSTR section;
        LPCSTR key;
        LPCSTR value;
    } cases[] = {
        {"S", "k", "1\n[T]\nx=2"}, {"S", "k", "1\r"},         {"S", "k\r\nx", "1"},
        {"S\n", "k", "1"},         {"S\r", nullptr, nullptr}, {nullptr, "k", "1"},
    };
    Store("[S]\nk=1\n");
    for (const Case& c : cases) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(WriteProfileString(c.section, c.key, c.value));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(Stored(), "[S]\nk=1\n");
}

// A file saved with a byte-order mark (Notepad's "UTF-8" and "Unicode") is
// read from its first section on, as UTF-8, and written back as it came.
TEST_F(ProfileTest, AMarkedFileIsReadAndKeepsItsEncoding)
{
    const auto asIs = [](const std::string& ascii) { return ascii; };
    // Follows each ASCII character with a zero byte, which is little-endian UTF-16: "S" becomes 53
    // 00.
    const auto utf16 = [](const std::string& ascii) {
        std::string bytes;
        for (char c : ascii)
            bytes += std::string {c, '\0'};
        return bytes;
    };
    const std::string name = "\xC3\x9C\xF0\x9F\x98\x80"; // U+00DC U+1F600
    const struct Case {
        const char* encoding;
        std::string mark;
        std::function<std::string(const std::string&)> encode;
        // In UTF-16, U+1F600 takes the pair D83D DE00, so the name is 6 bytes. That length is
        // given explicitly because a zero byte would otherwise end the literal early.
        std::string name; // in the encoding
    } cases[] = {
        {"8-bit", "", asIs, name},
        {"UTF-8", "\xEF\xBB\xBF", asIs, name},
        {"UTF-16", "\xFF\xFE", utf16, std::string("\xDC\x00\x3D\xD8\x00\xDE", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        // Ends exactly where the added key must go, after the last line of [S], so the stored file
        // can be checked as head, new line and rest.
        const std::string head = c.mark + c.encode("[S]\r\nk=5\r\nname=") + c.name + c.encode("\r\n");
        Store(head + c.encode("[T]\r\nt=1\r\n"));
        EXPECT_EQ(GetProfileInt("S", "k", 0), 5u);
        EXPECT_EQ(String("S", "name"), name);
        char list[16];
        // A null section lists the section names in the same form as a key list. The string is
        // built only after the call has filled the buffer, and its count of 4 includes the NUL
        // after T.
        EXPECT_EQ(std::string(list, GetProfileString(nullptr, nullptr, "", list, sizeof list)),
                  std::string("S\0T\0", 4));

        ASSERT_TRUE(WriteProfileString("S", "added", "2"));
        EXPECT_EQ(Stored(), head + c.encode("added=2\r\n[T]\r\nt=1\r\n"));
        // Reads the new key back through the same encoding, which shows that the written line can
        // be found again.
        EXPECT_EQ(GetProfileInt("S", "added", 0), 2u);
    }
}

} // namespace
