// The web site launcher, with the registry and program start beneath it.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/web_site.h"
#include "platform/api/win_api.h"
#include "platform/linux/services/command_line_split.h"
#include "records/app_state.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr LONG kSuccess = static_cast<LONG>(ERROR_SUCCESS);
constexpr LONG kNotFound = static_cast<LONG>(ERROR_FILE_NOT_FOUND);
constexpr LONG kInvalidHandle = static_cast<LONG>(ERROR_INVALID_HANDLE);
constexpr LONG kMoreData = static_cast<LONG>(ERROR_MORE_DATA);

// A command with ".exe" in any letter case is cut one character after the last such ending, so a
// folder called tools.exe doesn't end it early. In the first case that extra character is the
// closing quote, which keeps the quoted path whole. Without ".exe" the cut comes at the closing
// quote or, when unquoted, before the first blank.
TEST(BrowserCommandFrom, KeepsTheProgramOfTheRegisteredCommand)
{
    struct Case {
        const char* registered;
        const char* command;
    };
    const Case cases[] = {
        {R"("C:\Program Files\Netscape\netscape.exe" -h "%1")", R"("C:\Program Files\Netscape\netscape.exe")"},
        // One character after ".exe" stays: here the blank before the arguments.
        {R"(C:\NETSCAPE\NETSCAPE.EXE -h %1)", R"(C:\NETSCAPE\NETSCAPE.EXE )"},
        {R"(C:\WEB\BROWSE.EXE)", R"(C:\WEB\BROWSE.EXE)"},
        {R"(c:\web\Browse.ExE %1)", R"(c:\web\Browse.ExE )"},
        {R"(C:\tools.exe\viewer.exe "%1")", R"(C:\tools.exe\viewer.exe )"},
        {R"(xdg-open "%1")", "xdg-open"},
        {"/usr/bin/firefox %1", "/usr/bin/firefox"},
        {"opener", "opener"},
        {R"(xdg-open  "%1")", "xdg-open"},
        {R"("/opt/my browser/run" "%1")", R"("/opt/my browser/run")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrowserCommandFrom(c.registered), c.command) << c.registered;
}

// Backslashes are special only directly before a quote. Four and a quote give two backslashes and
// open a quoted part; three and a quote give one backslash and a literal quote, so the blank after
// the a still splits. Elsewhere they stay as written, as in a\\b. Inside quotes a doubled quote
// stands for one, an empty pair makes an empty argument, and a quote left open runs to the end.
TEST(SplitWindowsCommandLine, FollowsTheWindowsRules)
{
    using Arguments = std::vector<std::string>;
    struct Case {
        const char* line;
        Arguments arguments;
    };
    const Case cases[] = {
        {"", {}},
        {" \t ", {}},
        {"  a\tb   c  ", {"a", "b", "c"}},
        {R"("a b" c)", {"a b", "c"}},
        {R"(x"a b"y)", {"xa by"}},
        {R"("" a)", {"", "a"}},
        {R"("a""b")", {"a\"b"}},
        {R"(\\\\"a b")", {R"(\\a b)"}},
        {R"(\\\"a b)", {R"(\"a)", "b"}},
        {R"(\"a)", {"\"a"}},
        {R"(C:\dir\prog.exe a\\b)", {R"(C:\dir\prog.exe)", R"(a\\b)"}},
        {R"(a\\)", {R"(a\\)"}},
        {R"(a "b c)", {"a", "b c"}},
        {R"(xdg-open https://www.tunari.de/)", {"xdg-open", "https://www.tunari.de/"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::SplitWindowsCommandLine(c.line), c.arguments) << c.line;
}

// Sets PATH for one scope.
class ScopedPath {
public:
    explicit ScopedPath(const std::string& value)
    {
        // The old value is copied before setenv, which may invalidate the pointer from getenv.
        // PATH belongs to the whole process, so nested scopes must end in reverse order, as local
        // objects do.
        if (const char* old = getenv("PATH"))
            old_ = old;
        setenv("PATH", value.c_str(), 1);
    }
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;
    ~ScopedPath()
    {
        if (old_)
            setenv("PATH", old_->c_str(), 1);
        else
            unsetenv("PATH");
    }

private:
    // Empty when PATH was not set at all, which differs from PATH set to an empty text.
    std::optional<std::string> old_;
};

void WriteScript(const std::string& path, const std::string& text)
{
    // The stream is a temporary, closed at the end of this statement. Linux refuses to run a file
    // that is still open for writing, so it must be closed before a test starts the script.
    std::ofstream(path) << text;
    ASSERT_EQ(chmod(path.c_str(), 0755), 0) << path;
}

// Waits about 5 s at most, in 500 steps of 10 ms, because started programs run on their own. It
// reads the file as soon as it can be opened, so the writer must make it appear complete; the
// scripts here write to a ".part" name and rename it.
std::optional<std::string> WaitForFile(const std::string& path)
{
    for (int attempt = 0; attempt < 500; ++attempt) {
        std::ifstream file(path);
        if (file) {
            std::ostringstream text;
            text << file.rdbuf();
            return text.str();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

// A PATH of one folder, with or without an xdg-open that notes its
// arguments, one a line, in the file "arguments".
class OpenerTest : public testing::Test {
protected:
    // The script sets a PATH of its own because the test's PATH holds only the temporary folder,
    // where mv wouldn't be found.
    void InstallOpener()
    {
        WriteScript(folder_ / "xdg-open",
                    "#!/bin/sh\nPATH=/usr/bin:/bin\nout='" + Arguments() +
                        "'\nprintf '%s\\n' \"$@\" > \"$out.part\" && mv \"$out.part\" \"$out\"\n");
    }
    std::string Arguments() const { return folder_ / "arguments"; }

    static std::string Query(HKEY key, LPCSTR subKey)
    {
        char buffer[64] = {};
        LONG size = sizeof buffer;
        EXPECT_EQ(RegQueryValue(key, subKey, buffer, &size), kSuccess);
        // On the way in size is the room in the buffer, on the way out the text's length with its
        // closing NUL.
        EXPECT_EQ(size, static_cast<LONG>(std::char_traits<char>::length(buffer) + 1));
        return buffer;
    }

    TempFolder folder_;
    // Must stay below folder_: it is built from that folder's path, and being destroyed first it
    // restores PATH before the folder is deleted.
    ScopedPath path_ {folder_.Path().string()};
};

TEST_F(OpenerTest, RegistryNamesTheOpenerFoundOnPath)
{
    // The http key exists only while an opener can be found on PATH, so this has to come before
    // the first RegOpenKey.
    InstallOpener();
    HKEY http = nullptr;
    ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "http", &http), kSuccess);
    EXPECT_EQ(Query(http, "shell\\open\\command"), R"(xdg-open "%1")");
    EXPECT_EQ(Query(http, "SHELL\\Open\\command"), R"(xdg-open "%1")");

    HKEY command = nullptr;
    // Key names match in any letter case, and a key can be opened at any depth. With the command
    // key itself open, a null or an empty subkey both mean its own value.
    ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "HTTP\\shell\\OPEN\\Command", &command), kSuccess);
    EXPECT_NE(command, http);
    EXPECT_EQ(Query(command, nullptr), R"(xdg-open "%1")");
    EXPECT_EQ(Query(command, ""), R"(xdg-open "%1")");
    EXPECT_EQ(RegCloseKey(command), kSuccess);

    char buffer[64];
    LONG size = 0;
    // A null buffer asks only for the size: 13 characters of xdg-open "%1" and the NUL make 14.
    EXPECT_EQ(RegQueryValue(http, "shell\\open\\command", nullptr, &size), kSuccess);
    EXPECT_EQ(size, 14);
    // One byte too few is refused, and the size needed is reported again.
    size = 13;
    EXPECT_EQ(RegQueryValue(http, "shell\\open\\command", buffer, &size), kMoreData);
    EXPECT_EQ(size, 14);

    EXPECT_EQ(RegQueryValue(http, "shell\\edit\\command", buffer, &size), kNotFound);
    HKEY other = nullptr;
    EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "ftp", &other), kNotFound);
    EXPECT_EQ(other, nullptr);
    // The doubled separator leaves an empty name in the middle of the path, which matches no key.
    EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "http\\\\shell", &other), kNotFound);

    EXPECT_EQ(RegCloseKey(http), kSuccess);
    // A closed key, or one never handed out, is no key.
    EXPECT_EQ(RegCloseKey(http), kInvalidHandle);
    EXPECT_EQ(RegQueryValue(http, "shell\\open\\command", buffer, &size), kInvalidHandle);
    EXPECT_EQ(RegOpenKey(nullptr, "http", &other), kInvalidHandle);
    EXPECT_EQ(RegCloseKey(nullptr), kInvalidHandle);
    EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "http", nullptr), static_cast<LONG>(ERROR_INVALID_PARAMETER));
}

TEST_F(OpenerTest, OpenerThatIsNoProgramIsNotFound)
{
    WriteScript(folder_ / "xdg-open", "#!/bin/sh\n");
    // WriteScript made the file executable; this takes the right away again, so the name is on
    // PATH but can't be run.
    ASSERT_EQ(chmod((folder_ / "xdg-open").c_str(), 0644), 0);
    std::filesystem::create_directory(folder_ / "bin");
    // The first folder is empty, so the search has to go on to the second and meet the plain file
    // there.
    ScopedPath path(folder_ / "bin" + ":" + folder_.Path().string());

    HKEY http = nullptr;
    EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "http", &http), kNotFound);
    AppState state;
    // Starting from an old value shows that a failed search clears the command and doesn't leave
    // it as it was.
    state.browserCommand = "stale";
    FindBrowserCommand(state);
    EXPECT_EQ(state.browserCommand, "");
}

TEST_F(OpenerTest, WithoutOpenerNoBrowserIsKnown)
{
    char buffer[64];
    LONG size = sizeof buffer;
    EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", buffer, &size), kNotFound);
    AppState state;
    FindBrowserCommand(state);
    EXPECT_EQ(state.browserCommand, "");
}

bool NoChildLeft()
{
    // ECHILD means this process has no child at all, neither running nor ended and uncollected. A
    // running child would make waitpid return 0, an ended one its process number, and both give
    // false.
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

TEST_F(OpenerTest, OpensTheSiteWithTheOpener)
{
    InstallOpener();
    for (const char* site : {"https://www.tunari.de/", "https://www.tunari.com/"}) {
        SCOPED_TRACE(site);
        // Without this the second round could read the first site's arguments and pass or fail on
        // those.
        std::filesystem::remove(Arguments());
        AppState state;
        FindBrowserCommand(state);
        ASSERT_EQ(state.browserCommand, "xdg-open");
        state.siteAddress = site;
        OpenWebSite(state);
        // Checked before the wait, so a launcher that keeps the opener as its child is noticed
        // even while the opener still runs.
        EXPECT_TRUE(NoChildLeft());
        EXPECT_EQ(WaitForFile(Arguments()), std::string(site) + "\n");
    }
}

TEST_F(OpenerTest, WinExecTellsWhetherTheProgramStarted)
{
    InstallOpener();
    WriteScript(folder_ / "plain", "#!/bin/sh\n");
    // Executable scripts are the helper's default, so the right is removed to get a file that
    // exists but can't be started.
    ASSERT_EQ(chmod((folder_ / "plain").c_str(), 0644), 0);
    std::filesystem::create_directory(folder_ / "folder");
    const std::string notStarted[] = {
        "",
        "  \t",
        "no-such-program-here arg",
        folder_ / "missing",
        folder_ / "plain",
        // A folder is no program, by path or on PATH.
        "/",
        "folder",
    };
    for (const std::string& line : notStarted)
        EXPECT_EQ(WinExec(line.c_str(), SW_SHOW), ERROR_FILE_NOT_FOUND) << line;
    // Stands apart from the list because a std::string can't hold a null pointer.
    EXPECT_EQ(WinExec(nullptr, SW_SHOW), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(NoChildLeft());

    // WinExec reports success with a value above 31; lower ones are error codes. The quoted words
    // must reach the program as one argument, hence two lines in the file.
    EXPECT_GT(WinExec("xdg-open \"two words\" second", SW_SHOW), 31u);
    EXPECT_TRUE(NoChildLeft());
    EXPECT_EQ(WaitForFile(Arguments()), "two words\nsecond\n");
}

TEST_F(OpenerTest, StartedProgramGetsNoOtherDescriptors)
{
    // Not close-on-exec, so only the launcher's own closing keeps it out.
    const int leaked = open("/dev/null", O_RDONLY);
    // Descriptors 0 to 2 are the standard streams, which a started program may well have, so the
    // probe needs one above them.
    ASSERT_GE(leaked, 3);
    // The shell keeps its script open at 10 or above.
    if (leaked >= 10) {
        close(leaked);
        GTEST_SKIP() << "descriptor " << leaked << " is where the shell keeps its own";
    }
    // The probe looks up the number in its own /proc entry and writes down whether it is open
    // there.
    WriteScript(folder_ / "probe",
                "#!/bin/sh\nPATH=/usr/bin:/bin\nout='" + Arguments() + "'\nif [ -e /proc/$$/fd/" +
                    std::to_string(leaked) +
                    " ]; then r=open; else r=closed; fi\necho $r > \"$out.part\" && mv "
                    "\"$out.part\" \"$out\"\n");
    const UINT result = WinExec((folder_ / "probe").c_str(), SW_SHOW);
    // The descriptor has to stay open until WinExec has returned, or the probe would find it
    // closed whatever the launcher did. It is closed before the checks.
    close(leaked);
    EXPECT_GT(result, 31u);
    EXPECT_EQ(WaitForFile(Arguments()), "closed\n");
}

} // namespace
