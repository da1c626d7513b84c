// The window's side of the instance socket: senders that stall, senders
// that send much, and more names than the window keeps waiting.  The test
// is both the window (on the headless display) and its senders, which
// speak the socket's protocol by hand; the window serves them only in its
// turns, so what it reads in each turn is seen exactly.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/single_instance.h"
#include "platform/linux/services/unique_fd.h"
#include "platform/linux/window/instance_request.h"
#include "records/window_mode_constants.h"
#include "tests/support/window_mode.h"

namespace {

using platform::UniqueFd;
using Clock = std::chrono::steady_clock;

constexpr const char* kDisplay = ":instance-socket-test";

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

long MillisecondsSince(Clock::time_point start)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A request for the main window: the header, the class name, no title,
// then `data`, of which the header announces `announced` bytes.
std::string Request(const std::string& data, std::optional<std::uint32_t> announced = std::nullopt)
{
    platform::RequestHeader header;
    header.message = WM_COPYDATA;
    header.tag = kHandedFilesTag;
    header.classLength = static_cast<std::uint32_t>(std::strlen(kMainWindowClass));
    header.dataLength = announced.value_or(static_cast<std::uint32_t>(data.size()));
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    return bytes + kMainWindowClass + data;
}

// `count` names of `length` bytes (at least 16), joined as a start sends
// them.
std::string Names(std::size_t count, std::size_t length = 80)
{
    std::vector<std::string> names;
    char number[32];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(number, sizeof number, "%06zu.mid", i);
        names.push_back("/music/" + std::string(length - 17, 'x') + number);
    }
    return JoinHandedNames(names);
}

// The RSS of this process in bytes.
long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

class InstanceSocketTest : public WindowModeTest {
protected:
    void SetUp() override
    {
        WindowModeTest::SetUp();
        std::filesystem::permissions(runtime_.Path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
        setenv("DISPLAY", kDisplay, 1);
        instance_.emplace(state);
        ASSERT_TRUE(instance_->Claim());
        Start();
    }
    void TearDown() override
    {
        WindowModeTest::TearDown();
        instance_.reset();
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("DISPLAY");
    }

    // A connection to the window's socket, not blocking.
    UniqueFd Connect() const
    {
        UniqueFd connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const std::string path = runtime_ / (std::string("odelix-") + kDisplay + ".sock");
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(connect(connection.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
            << std::strerror(errno);
        fcntl(connection.Get(), F_SETFL, O_NONBLOCK);
        return connection;
    }

    // One turn of the window's message loop, as it waits for input; the
    // longest turn is kept.
    void Turn()
    {
        const Clock::time_point start = Clock::now();
        WaitMessage();
        longestTurn = std::max(longestTurn, MillisecondsSince(start));
    }

    // Sends a whole request from a thread of its own while the window has
    // its turns, and reads the answer; nothing after 10 s.
    std::optional<std::int64_t> Exchange(const std::string& request)
    {
        UniqueFd connection = Connect();
        fcntl(connection.Get(), F_SETFL, 0);
        const timeval bound {10, 0};
        setsockopt(connection.Get(), SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
        setsockopt(connection.Get(), SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        std::atomic<bool> done = false;
        std::optional<std::int64_t> answer;
        std::thread sender([&] {
            std::size_t sent = 0;
            while (sent < request.size()) {
                const ssize_t now = send(connection.Get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
                if (now <= 0)
                    break;
                sent += static_cast<std::size_t>(now);
            }
            std::int64_t got = 0;
            if (sent == request.size() && recv(connection.Get(), &got, sizeof got, MSG_WAITALL) == sizeof got)
                answer = got;
            done = true;
        });
        const Clock::time_point start = Clock::now();
        while (!done && MillisecondsSince(start) < 11000)
            Turn();
        sender.join();
        return answer;
    }

    std::size_t WaitingNames() const
    {
        std::size_t names = 0;
        for (const PendingBatch& batch : state.pendingBatches)
            names += batch.names.size();
        return names;
    }

    long longestTurn = 0;

private:
    TempFolder runtime_;
    std::optional<WindowInstance> instance_;
};

// Whether the window has let the connection go (end of file).
bool LetGo(const UniqueFd& connection)
{
    char byte = 0;
    return recv(connection.Get(), &byte, 1, MSG_DONTWAIT) == 0;
}

TEST_F(InstanceSocketTest, SendersThatStallHoldUpNeitherTheWindowNorAStartBesideThem)
{
    std::vector<UniqueFd> stalled;
    for (int i = 0; i < 20; ++i) {
        stalled.push_back(Connect());
        const std::string header = Request("", 1000).substr(0, sizeof(platform::RequestHeader));
        ASSERT_EQ(send(stalled.back().Get(), header.data(), header.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(header.size()));
    }
    const std::optional<std::int64_t> answer = Exchange(Request(Names(3)));
    ASSERT_TRUE(answer.has_value()) << "the start beside 20 stalled senders got no answer in 10 s";
    EXPECT_EQ(*answer, TRUE);
    EXPECT_EQ(WaitingNames(), 3u);
    for (const UniqueFd& connection : stalled)
        EXPECT_FALSE(LetGo(connection)) << "the start was served only after a stalled sender was let go";
    // Liveness, not speed: one turn that waited out a stalled sender would
    // take seconds.
    EXPECT_LT(longestTurn, 500) << "ms of the window's longest turn";

    const Clock::time_point start = Clock::now();
    for (const UniqueFd& connection : stalled) {
        while (!LetGo(connection) && MillisecondsSince(start) < 10000)
            Turn();
        EXPECT_TRUE(LetGo(connection)) << "a stalled sender is still held after 10 s";
    }
    EXPECT_LT(longestTurn, 500) << "ms of the window's longest turn";
}

TEST_F(InstanceSocketTest, TheWindowHoldsABoundedNumberOfBytesForUnfinishedRequests)
{
    // Eight senders each send all but the last byte of the largest request.
    constexpr int kSenders = 8;
    const std::string request = Request(std::string(platform::kLargestData, 'a'));
    std::vector<UniqueFd> senders;
    std::vector<std::size_t> sent(kSenders, 0);
    for (int i = 0; i < kSenders; ++i)
        senders.push_back(Connect());
    int idleRounds = 0;
    const Clock::time_point start = Clock::now();
    while (idleRounds < 10 && MillisecondsSince(start) < 20000) {
        bool moved = false;
        for (int i = 0; i < kSenders; ++i) {
            const std::size_t left = request.size() - 1 - sent[i];
            const ssize_t now =
                left ? send(senders[i].Get(), request.data() + sent[i], left, MSG_NOSIGNAL | MSG_DONTWAIT) : 0;
            if (now > 0) {
                sent[i] += static_cast<std::size_t>(now);
                moved = true;
            }
        }
        idleRounds = moved ? 0 : idleRounds + 1;
        Turn();
    }
    std::size_t total = 0;
    for (const std::size_t bytes : sent)
        total += bytes;
    int buffer = 0;
    socklen_t length = sizeof buffer;
    getsockopt(senders[0].Get(), SOL_SOCKET, SO_SNDBUF, &buffer, &length);
    // What the window read, and what the sockets hold besides.
    const std::size_t bound = (16u << 20) + std::size_t(kSenders) * 2 * std::size_t(buffer);
    EXPECT_LE(total, bound) << "bytes the window took from unfinished requests of " << kSenders << " x "
                            << request.size() - 1;
    EXPECT_LT(longestTurn, 500) << "ms of the window's longest turn";
}

TEST_F(InstanceSocketTest, NamesBeyondWhatMayWaitAreRefusedAsFullAndNotKept)
{
    struct Case {
        const char* what;
        std::size_t names;
        std::int64_t answer;
        std::size_t waiting; // after it
    };
    const Case cases[] = {
        {"one block's most names", kMostHandedNames, TRUE, kMostHandedNames},
        {"one name more than a block", kMostHandedNames + 1, kHandOverFull, kMostHandedNames},
        {"up to what may wait", kMostWaitingNames - kMostHandedNames, TRUE, kMostWaitingNames},
        {"one name more than may wait", 1, kHandOverFull, kMostWaitingNames},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::int64_t> answer = Exchange(Request(Names(c.names)));
        ASSERT_TRUE(answer.has_value()) << "no answer in 10 s";
        EXPECT_EQ(*answer, c.answer);
        EXPECT_EQ(WaitingNames(), c.waiting);
    }
}

TEST_F(InstanceSocketTest, TheWindowsMemoryStaysBoundedWhateverIsSent)
{
    if (kSanitized)
        GTEST_SKIP() << "a sanitizer's quarantine and shadow memory make the resident size no measure";
    // Blocks of the largest size: of long names, and of the most names a
    // block can hold (the most a start sends are far fewer).
    std::string oneLetterNames;
    for (std::size_t i = 0; i < platform::kLargestData / 2; ++i)
        oneLetterNames += std::string("a\0", 2);
    const std::string longNames = Names(kLargestHandOver / 401, 400);
    const long before = ResidentBytes();
    long most = before;
    int full = 0;
    for (int i = 0; i < 30; ++i) {
        const std::optional<std::int64_t> answer = Exchange(Request(i % 3 ? longNames : oneLetterNames));
        ASSERT_TRUE(answer.has_value()) << "no answer in 10 s";
        full += *answer == kHandOverFull;
        most = std::max(most, ResidentBytes());
    }
    std::printf("the window's resident size grew by %ld MiB with %zu names waiting; %d of 30 blocks were refused\n",
                (most - before) >> 20, WaitingNames(), full);
    EXPECT_GT(full, 20) << "blocks refused as full";
    EXPECT_LT(most - before, 100l << 20) << "bytes the window's resident size grew by";
}

} // namespace
