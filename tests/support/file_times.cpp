/*
 * Polls the files' change times every 50 milliseconds until all are older than asked, or until a
 * deadline five seconds past the asked age.
 */
#include "tests/support/file_times.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <thread>

bool WaitUntilUnchangedFor(const std::vector<std::string>& paths, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds + 5);
    for (;;) {
        timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        // A file that stat cannot read counts as changed, so a missing path makes the wait run to
        // its deadline and fail.
        const bool unchanged = std::all_of(paths.begin(), paths.end(), [&](const std::string& path) {
            struct stat info {};
            return stat(path.c_str(), &info) == 0 &&
                (now.tv_sec - info.st_ctim.tv_sec) * 1000000000LL + (now.tv_nsec - info.st_ctim.tv_nsec) >
                seconds * 1000000000LL;
        });
        if (unchanged)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
