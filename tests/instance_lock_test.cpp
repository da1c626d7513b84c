// Named mutexes on Linux: lock files in the user's private folder, owned by
// one holder at a time and let go by closing.
#include <sys/stat.h>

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

} // namespace
