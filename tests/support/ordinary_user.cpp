/*
 * As root, starts this same test binary again through the shell under another user, limited to the
 * current test, and turns the child's exit status and output into this test's own expectations.
 * Other users get false at once.
 */
#include "tests/support/ordinary_user.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/shell_quote.h"
#include "tests/support/temp_folder.h"

bool RanAsOrdinaryUser()
{
    if (geteuid() != 0)
        return false;
    // The child has this variable set; if it is still root, it fails here instead of starting
    // children without end.
    if (std::getenv("ODELIX_AS_ORDINARY_USER")) {
        ADD_FAILURE() << "setpriv left the test run as root";
        return true;
    }
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    const TempFolder output;
    const std::string log = output / "log";
    // The shell, still root, opens the log; the test run writes no file of
    // the parent's.
    const std::string command =
        "env -u GTEST_OUTPUT ODELIX_AS_ORDINARY_USER=1 setpriv --reuid=65534 --regid=65534 --clear-groups " +
        Quoted(std::filesystem::read_symlink("/proc/self/exe").string()) + " " + Quoted("--gtest_filter=" + name) +
        " >" + Quoted(log) + " 2>&1";
    const int raw = std::system(command.c_str());
    const Bytes bytes = ReadBytes(log);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << "as an ordinary user:\n" << text;
    // Run, not skipped.
    EXPECT_NE(text.find("[  PASSED  ] 1 test."), std::string::npos) << "as an ordinary user:\n" << text;
    // True even when the child failed: the expectations above have recorded that, and the caller
    // must not go on as root.
    return true;
}
