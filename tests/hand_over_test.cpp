// The hand-over when the program with the window fails it: a child process
// plays that program, holding the instance lock and treating the requests
// on its socket in one bad way.  The start beside it must keep its files
// unless the window said it took them, within bounded time, and end up as
// the one window with the lock and the socket once the other has gone.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/single_instance.h"
#include "tests/support/window_mode.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the first program does with its socket.
enum class FirstProgram {
    ClosesEachRequest, // takes each connection and closes it unanswered
    HoldsEachRequest,  // takes each connection and never answers
    NeverTakes,        // leaves the connections waiting, as a hung window
    AnswersFull,       // reads each request and answers that it has no room
    Closing,           // stops listening after a while, ends a while later
};

struct Timing {
    int listenMilliseconds = 0;
    int endMilliseconds = 0;
};

constexpr const char* kDisplay = ":hand-over-test";

class HandOverTest : public WindowModeTest {
protected:
    void SetUp() override
    {
        WindowModeTest::SetUp();
        std::filesystem::permissions(runtime_.Path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        Keep("XDG_RUNTIME_DIR", runtime_.Path().c_str());
        Keep("DISPLAY", kDisplay);
        state.windowFiles = {files / "a.mid"};
    }
    void TearDown() override
    {
        EndFirst();
        WindowModeTest::TearDown();
        for (const auto& [name, value] : saved_)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }

    std::string LockPath() const { return runtime_ / (std::string("TunariOdelix-") + kDisplay + ".lock"); }
    std::string SocketPath() const { return runtime_ / (std::string("odelix-") + kDisplay + ".sock"); }

    // Starts the first program; returns once it holds the lock and listens.
    void StartFirst(FirstProgram kind, Timing timing = {})
    {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        first_ = fork();
        ASSERT_GE(first_, 0);
        if (first_ == 0) {
            close(ready[0]);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            _exit(PlayFirst(kind, timing, ready[1]));
        }
        close(ready[1]);
        char byte = 0;
        const ssize_t got = read(ready[0], &byte, 1);
        close(ready[0]);
        ASSERT_EQ(got, 1) << "the first program could not take the lock and listen";
    }
    void EndFirst()
    {
        if (first_ <= 0)
            return;
        kill(first_, SIGKILL);
        waitpid(first_, nullptr, 0);
        first_ = 0;
    }
    // Waits for the first program to end by itself.
    void AwaitFirst()
    {
        int status = 0;
        ASSERT_EQ(waitpid(first_, &status, 0), first_);
        first_ = 0;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    // A socket at SocketPath() that takes connections.
    bool SomeoneListens() const
    {
        const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, SocketPath().c_str(), sizeof address.sun_path - 1);
        const bool connected = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        close(probe);
        return connected;
    }

private:
    void Keep(const std::string& name, const char* value)
    {
        const char* before = std::getenv(name.c_str());
        saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
        setenv(name.c_str(), value, 1);
    }

    // The child's whole life; only system calls.
    int PlayFirst(FirstProgram kind, Timing timing, int ready) const
    {
        const int lock = open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0)
            return 1;
        const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, SocketPath().c_str(), sizeof address.sun_path - 1);
        // A killed first program of an earlier case left its socket file.
        unlink(address.sun_path);
        if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener, 16) != 0)
            return 1;
        if (write(ready, "r", 1) != 1)
            return 1;
        if (kind == FirstProgram::Closing) {
            // Shutting down: its requests wait unserved until the socket
            // goes; then the lock goes with the process.
            usleep(static_cast<useconds_t>(timing.listenMilliseconds) * 1000);
            close(listener);
            unlink(address.sun_path);
            usleep(static_cast<useconds_t>(timing.endMilliseconds) * 1000);
            return 0;
        }
        std::vector<int> held;
        for (;;) {
            if (kind == FirstProgram::NeverTakes) {
                pause();
                continue;
            }
            const int connection = accept(listener, nullptr, nullptr);
            if (connection < 0)
                continue;
            if (kind == FirstProgram::AnswersFull) {
                // The header's lengths say how much follows it.
                std::uint32_t header[8] = {};
                std::vector<char> rest;
                if (recv(connection, header, sizeof header, MSG_WAITALL) == sizeof header) {
                    rest.resize(std::size_t {header[4]} + (header[5] == 0xFFFFFFFF ? 0 : header[5]) + header[6]);
                    recv(connection, rest.data(), rest.size(), MSG_WAITALL);
                }
                const std::int64_t answer = kHandOverFull;
                send(connection, &answer, sizeof answer, MSG_NOSIGNAL);
                close(connection);
            } else if (kind == FirstProgram::ClosesEachRequest) {
                close(connection);
            } else {
                held.push_back(connection);
            }
        }
    }

    TempFolder runtime_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
    pid_t first_ = 0;
};

long MillisecondsSince(Clock::time_point start)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Waits up to 5 s, pumping the window's messages and taking the claim as
// the message loop does, for `done`.
template <typename Done> bool PumpUntil(WindowInstance& instance, Done done)
{
    const Clock::time_point start = Clock::now();
    while (!done()) {
        if (MillisecondsSince(start) > 5000)
            return false;
        instance.Claim();
        WaitMessage();
    }
    return true;
}

TEST_F(HandOverTest, AWindowThatDoesNotTakeTheFilesLeavesThemToThisStart)
{
    struct Case {
        FirstProgram kind;
        const char* what;
    };
    const Case cases[] = {
        {FirstProgram::ClosesEachRequest, "closes each request unanswered"},
        {FirstProgram::HoldsEachRequest, "takes each request and never answers"},
        {FirstProgram::NeverTakes, "never takes a request"},
        {FirstProgram::AnswersFull, "answers that it is full"},
    };
    // Well inside the wait for a window to show: the window was there and
    // did not take them, so this start waits only for its answer and then
    // briefly for the claim.
    const HandOverBounds bounds {10000, 300, 300};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartFirst(c.kind);
        const Clock::time_point start = Clock::now();
        WindowInstance instance(state, bounds);
        const long took = MillisecondsSince(start);
        EXPECT_FALSE(instance.HandedOver()) << "the files would be lost";
        EXPECT_LT(took, 3000) << "ms until this start went on with its files";
        EXPECT_FALSE(instance.Claim()) << "the claim was taken while the other program holds it";
        EndFirst();
        EXPECT_TRUE(instance.Claim()) << "the claim stays out of reach after the other program ended";
    }
}

TEST_F(HandOverTest, AStartWhileTheWindowClosesBecomesTheWindowWithLockAndSocket)
{
    // The other window ends inside the wait: the claim is taken before this
    // window opens, and the window listens from its start.
    StartFirst(FirstProgram::Closing, {300, 100});
    WindowInstance instance(state);
    EXPECT_FALSE(instance.HandedOver());
    EXPECT_TRUE(instance.Claim());
    AwaitFirst();
    Start();
    EXPECT_TRUE(SomeoneListens()) << "the window does not listen on " << SocketPath();
}

TEST_F(HandOverTest, AWindowOpenedBesideAnotherTakesLockAndSocketWhenThatOneEnds)
{
    // The other program ends only after this start gave up waiting and
    // opened its own window.
    StartFirst(FirstProgram::Closing, {200, 2000});
    WindowInstance instance(state, HandOverBounds {500, 500});
    EXPECT_FALSE(instance.HandedOver());
    EXPECT_FALSE(instance.Claim());
    Start();
    EXPECT_FALSE(SomeoneListens()) << "a window without the claim listens";
    AwaitFirst();
    EXPECT_TRUE(PumpUntil(instance, [&] { return instance.Claim() && SomeoneListens(); }))
        << "5 s after the other program ended this window has " << (instance.Claim() ? "" : "neither the lock nor ")
        << "no socket";
}

} // namespace
