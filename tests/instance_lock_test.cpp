// Named mutexes on Linux: lock files in the user's private folder, owned by
// one holder at a time and let go by closing.
#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/api/win_api.h"
#include "tests/support/temp_folder.h"

namespace {

// Tests named mutexes that are kept as lock files, first between handles of one process and then
// in child processes with another user, umask and environment. The fixture points XDG_RUNTIME_DIR
// at a private temporary folder and puts the old value back afterwards. The fallback tests fork,
// because a process that gave up its user cannot take it back; the child reports through its exit
// code, which the parent looks up in a table of messages. They share the path /tmp/odelix-UID,
// which has to be free before a run and is removed after it.
class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* saved = std::getenv("XDG_RUNTIME_DIR");
        // The text is copied because the later setenv may invalidate the pointer that getenv
        // returned.
        savedRuntime_ = saved ? saved : "";
        // Tells an unset variable from one set to an empty text; both leave savedRuntime_ empty.
        hadRuntime_ = saved != nullptr;
        // The mode is replaced, not added to: a folder that others may enter is not used for
        // locks, as a test below shows.
        std::filesystem::permissions(folder_.Path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        setenv("XDG_RUNTIME_DIR", folder_.Path().c_str(), 1);
    }
    void TearDown() override
    {
        if (hadRuntime_)
            setenv("XDG_RUNTIME_DIR", savedRuntime_.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }

    TempFolder folder_;
    std::string savedRuntime_;
    bool hadRuntime_ = false;
};

TEST_F(InstanceLockTest, OneHolderAtATimeAndTheNextTakesOverWhenItLetsGo)
{
    HANDLE first = CreateMutex(nullptr, TRUE, "Local\\OdelixTestLock");
    ASSERT_NE(first, nullptr);
    // GetLastError has to be read straight after CreateMutex, before another call can change it.
    EXPECT_NE(GetLastError(), ERROR_ALREADY_EXISTS);
    HANDLE second = CreateMutex(nullptr, TRUE, "Local\\OdelixTestLock");
    // The handle is valid although the lock is taken; only the error and the waits tell that
    // `second` does not own it.
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
    // A wait of 0 only looks, while one of 30 ms has to run out; both must end without the lock.
    EXPECT_EQ(WaitForSingleObject(second, 30), WAIT_TIMEOUT);
    // A handle that does not own the lock cannot release it.
    EXPECT_FALSE(ReleaseMutex(second));

    // `first` never calls ReleaseMutex: closing the handle alone has to free the lock.
    ASSERT_TRUE(CloseHandle(first));
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(second));
    HANDLE third = CreateMutex(nullptr, TRUE, "Local\\OdelixTestLock");
    // `second` is still open but has released the lock, so `third` counts as new: the error tells
    // of a held lock, not of another open handle.
    EXPECT_NE(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
    CloseHandle(third);
    CloseHandle(second);
}

TEST_F(InstanceLockTest, AFolderOthersMayEnterIsNotUsed)
{
    std::filesystem::permissions(folder_.Path(), std::filesystem::perms::all, std::filesystem::perm_options::replace);
    HANDLE mutex = CreateMutex(nullptr, TRUE, "Local\\OdelixTestOpenFolder");
    // The private folder under /tmp stands in; nothing goes into the open one.
    EXPECT_TRUE(std::filesystem::is_empty(folder_.Path()));
    // The handle is not asserted, since this test is only about the open folder staying empty.
    if (mutex)
        CloseHandle(mutex);
    std::filesystem::permissions(folder_.Path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
}

std::string FallbackFolder(uid_t user)
{
    // Has to match the path the lock code builds, with the user id in decimal.
    return "/tmp/odelix-" + std::to_string(user);
}

// A user id nobody has, with no fallback folder yet; root's tests run as it.
uid_t UnusedUser()
{
    // The search starts between 40000 and 59999 depending on the process id, so that test runs
    // side by side tend to begin at different ids: process 23456 starts at 43456.
    for (uid_t user = 40000 + static_cast<uid_t>(getpid() % 20000);; ++user)
        if (!std::filesystem::exists(FallbackFolder(user)))
            return user;
}

// A process of `user` without XDG_RUNTIME_DIR: 0 when the fallback folder
// was made 0700 and holds a lock that a second handle finds taken.
int LockWithoutRuntimeFolder(uid_t user, mode_t mask)
{
    // The groups go first and the user last, because without root's user id the process may no
    // longer change its groups. 10 lies outside the table of messages, and the parent words it
    // separately.
    if (getuid() != user &&
        (setgroups(0, nullptr) != 0 || setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0))
        return 10;
    unsetenv("XDG_RUNTIME_DIR");
    umask(mask);
    HANDLE first = CreateMutex(nullptr, TRUE, "Local\\OdelixTestFallback");
    if (!first)
        return 1;
    if (GetLastError() == ERROR_ALREADY_EXISTS)
        return 2;
    struct stat info {};
    // lstat does not follow a link standing at the path, and 07777 also takes in the set-id and
    // sticky bits, so 01700 would fail.
    if (lstat(FallbackFolder(user).c_str(), &info) != 0 || (info.st_mode & 07777) != 0700)
        return 3;
    HANDLE second = CreateMutex(nullptr, TRUE, "Local\\OdelixTestFallback");
    // The order matters: the error is read before WaitForSingleObject can change it.
    if (!second || GetLastError() != ERROR_ALREADY_EXISTS || WaitForSingleObject(second, 0) != WAIT_TIMEOUT)
        return 4;
    return 0;
}

TEST(RuntimeFallbackTest, IsMadePrivateAndUsedWhateverTheUmask)
{
    const char* what[] = {"passed", "no lock", "the lock was not new", "the folder is not 0700",
                          "a second handle got the lock"};
    // A umask of 0277 also takes the owner's write bit: mkdir with 0700 alone would leave 0500, so
    // the folder's mode must not depend on the umask.
    for (const mode_t mask : {mode_t {022}, mode_t {077}, mode_t {0277}}) {
        uid_t user = getuid();
        if (user == 0)
            user = UnusedUser();
        else if (std::filesystem::exists(FallbackFolder(user)))
            GTEST_SKIP() << FallbackFolder(user)
                         << " exists already and may be in use; as root this runs as a user without one";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // _exit skips the exit handlers and output buffers copied from the parent, so the child
        // does not end the test program a second time.
        if (child == 0)
            _exit(LockWithoutRuntimeFolder(user, mask));
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Done before the checks, so that a failure leaves no folder behind and the next umask
        // starts without one.
        std::filesystem::remove_all(FallbackFolder(user));
        // A child killed by a signal has no exit code to look up.
        ASSERT_TRUE(WIFEXITED(status)) << status;
        const int code = WEXITSTATUS(status);
        EXPECT_EQ(code, 0) << "umask " << std::oct << mask << ": "
                           << (code < 5 ? what[code] : "could not become user " + std::to_string(user));
    }
}

// What another user (or the user, unwisely) left at /tmp/odelix-UID, and
// whether the lock still has a private folder of the user's own to go to.
struct TakenCase {
    const char* what;
    // Puts something at `tmp`, and in some cases under `home`, before the child starts; it needs
    // root to give things to `other`.
    std::function<void(const std::string& tmp, const std::string& home, uid_t user, uid_t other)> plant;
    // False when `plant` also spoils ~/.cache, so that the lock has to be refused.
    bool cacheUsable;
};

int Become(uid_t user)
{
    // Gives 1 on success and 0 on failure, the reverse of the system calls. The real, effective
    // and saved ids all change, so there is no way back.
    return setgroups(0, nullptr) == 0 && setresgid(user, user, user) == 0 && setresuid(user, user, user) == 0;
}

// As `user` with HOME at `home`, standard error into `said`: 0 when two
// handles of one lock exclude each other and the lock file lies in the
// 0700 ~/.cache/odelix, 5 when the lock was refused as it should be.
int LockBesideATakenTmpFolder(uid_t user, const std::string& home, const std::string& said, bool cacheUsable)
{
    if (!Become(user))
        return 10;
    // Redirected before the first CreateMutex, so that its message lands in the file the parent
    // reads.
    const int output = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (output < 0 || dup2(output, STDERR_FILENO) < 0)
        return 11;
    unsetenv("XDG_RUNTIME_DIR");
    // With this variable unset, HOME alone decides where the cache folder is.
    unsetenv("XDG_CACHE_HOME");
    setenv("HOME", home.c_str(), 1);
    HANDLE first = CreateMutex(nullptr, TRUE, "Local\\OdelixTestTaken");
    // Here no lock is the wanted outcome: 5 for refused, 6 for a lock that was given anyway.
    if (!cacheUsable)
        return first ? 6 : 5;
    if (!first)
        return 1;
    if (GetLastError() == ERROR_ALREADY_EXISTS)
        return 2;
    struct stat info {};
    const std::string cache = home + "/.cache/odelix";
    // A link to a folder fails S_ISDIR, since lstat looks at the link itself. is_empty comes last,
    // when the folder is known to exist, and shows that the lock file lies in it.
    if (lstat(cache.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || (info.st_mode & 07777) != 0700 ||
        std::filesystem::is_empty(cache))
        return 3;
    HANDLE second = CreateMutex(nullptr, TRUE, "Local\\OdelixTestTaken");
    if (!second || GetLastError() != ERROR_ALREADY_EXISTS || WaitForSingleObject(second, 0) != WAIT_TIMEOUT)
        return 4;
    return 0;
}

// Type, owner, mode and, for a folder, what is in it.
std::string Identity(const std::string& path)
{
    struct stat info {};
    // "missing" is a value like the others, so a path that is absent before and after compares
    // equal.
    if (lstat(path.c_str(), &info) != 0)
        return "missing";
    std::ostringstream text;
    // st_mode holds the file type as well as the mode: a folder of 0700 prints as 40700.
    text << std::oct << info.st_mode << " " << std::dec << info.st_uid;
    if (S_ISDIR(info.st_mode))
        for (const auto& entry : std::filesystem::directory_iterator(path))
            text << " " << entry.path().filename();
    return text.str();
}

TEST(RuntimeFallbackTest, ATakenTmpFolderIsLeftAloneAndTheLockGoesToThePrivateCacheFolderSaidOnce)
{
    if (getuid() != 0)
        GTEST_SKIP() << "planting another user's files at /tmp/odelix-UID needs root";
    const uid_t user = UnusedUser();
    const uid_t other = user + 1;
    auto folder = [](uid_t owner, mode_t mode) {
        // The owner and mode are captured by value, because the returned function outlives this
        // call.
        return [owner, mode](const std::string& tmp, const std::string&, uid_t, uid_t) {
            mkdir(tmp.c_str(), mode);
            // mkdir's mode is cut by the umask, 0777 to 0755 under 022, so chmod sets it exactly.
            chmod(tmp.c_str(), mode);
            (void)!chown(tmp.c_str(), owner, owner);
        };
    };
    const TakenCase cases[] = {
        {"another user's private folder", [&](auto& t, auto& h, uid_t u, uid_t o) { folder(o, 0700)(t, h, u, o); },
         true},
        {"another user's folder open to all", [&](auto& t, auto& h, uid_t u, uid_t o) { folder(o, 0777)(t, h, u, o); },
         true},
        {"the user's own folder open to all", [&](auto& t, auto& h, uid_t u, uid_t o) { folder(u, 0755)(t, h, u, o); },
         true},
        {"another user's file",
         [](const std::string& tmp, auto&, uid_t, uid_t o) {
             // The stream is a temporary that closes at the end of the statement, so the file is
             // complete before its owner changes.
             std::ofstream(tmp) << "x";
             (void)!chown(tmp.c_str(), o, o);
         },
         true},
        {"another user's link to a private folder of the user's",
         [](const std::string& tmp, const std::string& home, uid_t u, uid_t o) {
             // The target would be acceptable by itself, so only the link in front of it can be
             // the reason to refuse. lchown changes the link's owner and not the target's.
             const std::string target = home + "/mine";
             mkdir(target.c_str(), 0700);
             (void)!chown(target.c_str(), u, u);
             (void)!symlink(target.c_str(), tmp.c_str());
             (void)!lchown(tmp.c_str(), o, o);
         },
         true},
        {"another user's socket",
         [](const std::string& tmp, auto&, uid_t, uid_t o) {
             const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             sockaddr_un address {};
             address.sun_family = AF_UNIX;
             std::strncpy(address.sun_path, tmp.c_str(), sizeof address.sun_path - 1);
             (void)!bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address);
             // The socket file made by bind stays after the close, which is all this case needs.
             close(listener);
             (void)!chown(tmp.c_str(), o, o);
         },
         true},
        {"another user's folder, and ~/.cache a link to the user's own folder",
         [&](const std::string& tmp, const std::string& home, uid_t u, uid_t o) {
             // With `tmp` taken, ~/.cache is the next choice; it is a link here, and even a
             // private target of the user's own must not be used.
             folder(o, 0700)(tmp, home, u, o);
             const std::string target = home + "/elsewhere";
             mkdir(target.c_str(), 0700);
             (void)!chown(target.c_str(), u, u);
             (void)!symlink(target.c_str(), (home + "/.cache").c_str());
             (void)!lchown((home + "/.cache").c_str(), u, u);
         },
         false},
        {"another user's folder, and ~/.cache/odelix another user's",
         [&](const std::string& tmp, const std::string& home, uid_t u, uid_t o) {
             folder(o, 0700)(tmp, home, u, o);
             mkdir((home + "/.cache").c_str(), 0700);
             (void)!chown((home + "/.cache").c_str(), u, u);
             // The same helper plants at another path: its first argument is simply where the
             // folder goes.
             folder(o, 0700)(home + "/.cache/odelix", home, u, o);
         },
         false},
    };
    const char* what[] = {"passed",
                          "no lock",
                          "the lock was not new",
                          "no private ~/.cache/odelix with the lock",
                          "a second handle got the lock",
                          "refused",
                          "a lock in a folder that is not safe"};
    const std::string tmp = FallbackFolder(user);
    for (const TakenCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(tmp);
        TempFolder root;
        const std::string home = root / "home";
        mkdir(home.c_str(), 0755);
        ASSERT_EQ(chown(home.c_str(), user, user), 0);
        // The mode is 0701: the child's user can pass through to its home but cannot list the
        // folder.
        std::filesystem::permissions(root.Path(),
                                     std::filesystem::perms::owner_all | std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::replace);
        c.plant(tmp, home, user, other);
        // Taken after planting and before the fork, so that any difference later is the child's
        // doing.
        const std::string before = Identity(tmp);
        const std::string elsewhere = Identity(home + "/elsewhere") + Identity(home + "/mine");
        const std::string said = home + "/said";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            _exit(LockBesideATakenTmpFolder(user, home, said, c.cacheUsable));
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        const int code = WEXITSTATUS(status);
        EXPECT_EQ(code, c.cacheUsable ? 0 : 5) << (code < 7 ? what[code] : "could not become the user");
        EXPECT_EQ(Identity(tmp), before) << tmp << " was changed";
        EXPECT_EQ(Identity(home + "/elsewhere") + Identity(home + "/mine"), elsewhere)
            << "a folder behind a link was used";
        std::ifstream file(said);
        std::string line;
        std::vector<std::string> lines;
        while (std::getline(file, line))
            lines.push_back(line);
        // In the usable cases the child opens the lock twice, yet only one line may appear: the
        // reason is given once per process.
        ASSERT_EQ(lines.size(), 1u) << "standard error: one line on why " << tmp << " was not used";
        EXPECT_NE(lines[0].find(tmp + ": "), std::string::npos) << lines[0];
        // The line has to name the folder used instead, or, when the lock is refused, contain "of
        // its own".
        EXPECT_NE(lines[0].find(c.cacheUsable ? "using " + home + "/.cache/odelix instead" : "of its own"),
                  std::string::npos)
            << lines[0];
        std::filesystem::remove_all(tmp);
    }
}

} // namespace
