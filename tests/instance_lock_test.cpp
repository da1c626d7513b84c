// Named mutexes on Linux: lock files in the user's private folder, owned by
// one holder at a time and let go by closing.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/api/win_api.h"
#include "tests/support/temp_folder.h"

namespace {

class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* saved = std::getenv("XDG_RUNTIME_DIR");
        savedRuntime_ = saved ? saved : "";
        hadRuntime_ = saved != nullptr;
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
    EXPECT_NE(GetLastError(), ERROR_ALREADY_EXISTS);
    HANDLE second = CreateMutex(nullptr, TRUE, "Local\\OdelixTestLock");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(second, 30), WAIT_TIMEOUT);
    EXPECT_FALSE(ReleaseMutex(second));

    ASSERT_TRUE(CloseHandle(first));
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(second));
    HANDLE third = CreateMutex(nullptr, TRUE, "Local\\OdelixTestLock");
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
    if (mutex)
        CloseHandle(mutex);
    std::filesystem::permissions(folder_.Path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
}

std::string FallbackFolder(uid_t user)
{
    return "/tmp/odelix-" + std::to_string(user);
}

// A user id nobody has, with no fallback folder yet; root's tests run as it.
uid_t UnusedUser()
{
    for (uid_t user = 40000 + static_cast<uid_t>(getpid() % 20000);; ++user)
        if (!std::filesystem::exists(FallbackFolder(user)))
            return user;
}

// A process of `user` without XDG_RUNTIME_DIR: 0 when the fallback folder
// was made 0700 and holds a lock that a second handle finds taken.
int LockWithoutRuntimeFolder(uid_t user, mode_t mask)
{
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
    if (lstat(FallbackFolder(user).c_str(), &info) != 0 || (info.st_mode & 07777) != 0700)
        return 3;
    HANDLE second = CreateMutex(nullptr, TRUE, "Local\\OdelixTestFallback");
    if (!second || GetLastError() != ERROR_ALREADY_EXISTS || WaitForSingleObject(second, 0) != WAIT_TIMEOUT)
        return 4;
    return 0;
}

TEST(RuntimeFallbackTest, IsMadePrivateAndUsedWhateverTheUmask)
{
    const char* what[] = {"passed", "no lock", "the lock was not new", "the folder is not 0700",
                          "a second handle got the lock"};
    for (const mode_t mask : {mode_t {022}, mode_t {077}, mode_t {0277}}) {
        uid_t user = getuid();
        if (user == 0)
            user = UnusedUser();
        else if (std::filesystem::exists(FallbackFolder(user)))
            GTEST_SKIP() << FallbackFolder(user)
                         << " exists already and may be in use; as root this runs as a user without one";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            _exit(LockWithoutRuntimeFolder(user, mask));
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        std::filesystem::remove_all(FallbackFolder(user));
        ASSERT_TRUE(WIFEXITED(status)) << status;
        const int code = WEXITSTATUS(status);
        EXPECT_EQ(code, 0) << "umask " << std::oct << mask << ": "
                           << (code < 5 ? what[code] : "could not become user " + std::to_string(user));
    }
}

} // namespace
