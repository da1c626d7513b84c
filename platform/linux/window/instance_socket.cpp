// Windows of another process of the program: the one that owns the user's
// and display's instance lock listens on a socket in the user's private
// folder, and FindWindow and SendMessage reach its windows through it.
//
// A request is a header, the class name, the title and the data; the answer
// is the window procedure's result.  The listener takes requests only from
// processes of its own user, and only WM_COPYDATA, whose bytes go to the
// window as they came.  It reads without waiting, on the window's thread:
// several senders at once, each within its own deadline, and a bounded
// number of bytes held for all of them, so that no sender, however slow or
// large, holds up the window or fills its memory.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/api/win_api.h"
#include "platform/common/ascii_case.h"
#include "platform/linux/services/instance_lock.h"
#include "platform/linux/services/last_error.h"
#include "platform/linux/services/unique_fd.h"
#include "platform/linux/window/instance_request.h"
#include "platform/linux/window/window_objects.h"

namespace platform {
namespace {

// How long the listener gives a sender to deliver its whole request, and a
// sender the listener to take the connection.
constexpr int kRequestMilliseconds = 2000;
constexpr int kConnectMilliseconds = 1000;
// SendMessage's bound for another process's window.
constexpr DWORD kSendMilliseconds = 10000;
// Senders read at once; more wait in the socket's backlog.
constexpr std::size_t kMostSenders = 32;
constexpr int kBacklog = 64;
// The bytes held for all unfinished requests together.
constexpr std::size_t kMostHeldBytes = 16u << 20;
// While bytes keep coming, one turn of the window reads on for this long.
constexpr DWORD kReadSliceMilliseconds = 30;
constexpr std::size_t kReadChunk = 64u << 10;

// Milliseconds left until `deadline` (a GetTickCount() value), at least 0.
int Remaining(DWORD deadline)
{
    const auto left = static_cast<std::int32_t>(deadline - GetTickCount());
    return std::max<std::int32_t>(left, 0);
}

bool WaitFor(int fd, short events, DWORD deadline)
{
    for (;;) {
        pollfd entry {fd, events, 0};
        const int ready = poll(&entry, 1, Remaining(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

bool ReadAll(int fd, void* buffer, std::size_t size, DWORD deadline)
{
    auto* bytes = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t got = recv(fd, bytes, size, 0);
        if (got > 0) {
            bytes += got;
            size -= static_cast<std::size_t>(got);
        } else if (got == 0) {
            return false;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!WaitFor(fd, POLLIN, deadline))
                return false;
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool WriteAll(int fd, const void* buffer, std::size_t size, DWORD deadline)
{
    const auto* bytes = static_cast<const char*>(buffer);
    while (size > 0) {
        const ssize_t sent = send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent > 0) {
            bytes += sent;
            size -= static_cast<std::size_t>(sent);
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(fd, POLLOUT, deadline))
                return false;
        } else if (sent == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool PeerIsOurUser(int fd)
{
    ucred peer {};
    socklen_t length = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer &&
        peer.uid == getuid();
}

// The socket's address; false when the user's folder cannot be used or the
// path does not fit.
bool SocketAddress(sockaddr_un& address)
{
    const std::string folder = UserRuntimeFolder();
    if (folder.empty())
        return false;
    const std::string path = folder + "/odelix-" + DisplayNamePart() + ".sock";
    address = sockaddr_un {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A connection to the listening process, checked to be of our user.
UniqueFd Connect(DWORD deadline)
{
    sockaddr_un address {};
    if (!SocketAddress(address))
        return {};
    UniqueFd connection(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!connection.Valid())
        return {};
    if (connect(connection.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS && errno != EAGAIN)
            return {};
        int error = 0;
        socklen_t length = sizeof error;
        if (!WaitFor(connection.Get(), POLLOUT, deadline) ||
            getsockopt(connection.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return {};
    }
    if (!PeerIsOurUser(connection.Get()))
        return {};
    return connection;
}

// A sender whose request is being read.
struct Sender {
    UniqueFd connection;
    RequestReader request;
    DWORD deadline = 0;
};

struct Listener {
    UniqueFd socket;
    std::vector<Sender> senders;
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    // The window the socket is for: listened for once the process owns the
    // instance lock, which a process that started beside another's window
    // may take only after that one has ended.
    HWND window = nullptr;
    bool bound = false;

    // Removes the socket file while it is still the one bound here.
    void Stop()
    {
        if (socket.Valid()) {
            struct stat info {};
            if (lstat(path.c_str(), &info) == 0 && info.st_dev == device && info.st_ino == inode)
                unlink(path.c_str());
            socket.Reset();
        }
        senders.clear();
        window = nullptr;
        bound = false;
    }
    ~Listener() { Stop(); }
};

Listener& TheListener()
{
    static Listener listener;
    return listener;
}

struct RemoteWindow {
    HWND__ handle;
    std::string className;
    std::optional<std::string> title;
};

std::vector<std::unique_ptr<RemoteWindow>>& RemoteWindows()
{
    static std::vector<std::unique_ptr<RemoteWindow>> windows;
    return windows;
}

RemoteWindow* LookUpRemote(HWND window)
{
    for (const auto& remote : RemoteWindows())
        if (&remote->handle == window)
            return remote.get();
    return nullptr;
}

// The window's answer to a whole request.
std::int64_t Answer(InstanceRequest& request)
{
    HWND target = FindLocalWindow(request.className.c_str(), request.title ? request.title->c_str() : nullptr);
    if (!target || request.message != WM_COPYDATA)
        return 0;
    COPYDATASTRUCT copy {static_cast<ULONG_PTR>(request.tag), static_cast<DWORD>(request.data.size()),
                         request.data.data()};
    return SendMessage(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
}

// Takes the connections waiting, as many as there is room for.
void AcceptWaiting(Listener& listener)
{
    while (listener.senders.size() < kMostSenders) {
        UniqueFd connection(accept4(listener.socket.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!connection.Valid())
            return;
        if (PeerIsOurUser(connection.Get()))
            listener.senders.push_back(Sender {std::move(connection), {}, GetTickCount() + kRequestMilliseconds});
    }
}

// Reads from `sender` what it has sent, without waiting, while `held`
// (the bytes held for all senders) leaves room; false when it is gone.
bool ReadSender(Sender& sender, std::size_t& held, std::vector<char>& chunk, bool& progressed)
{
    for (;;) {
        const std::size_t room = held < kMostHeldBytes ? kMostHeldBytes - held : 0;
        const std::size_t size = std::min({sender.request.Wanted(), room, chunk.size()});
        if (size == 0)
            return true;
        const ssize_t got = recv(sender.connection.Get(), chunk.data(), size, 0);
        if (got > 0) {
            held -= sender.request.Held();
            sender.request.Take(chunk.data(), static_cast<std::size_t>(got));
            held += sender.request.Held();
            progressed = true;
        } else if (got == 0) {
            return false;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return true;
        } else if (errno != EINTR) {
            return false;
        }
    }
}

// Reads what each sender has sent, without waiting; true when bytes came.
// Whole requests go to `complete`; senders that sent a bad header, went
// away or are late are let go.
bool ReadSenders(Listener& listener, std::vector<Sender>& complete)
{
    if (listener.senders.empty())
        return false;
    std::size_t held = 0;
    for (const Sender& sender : listener.senders)
        held += sender.request.Held();
    std::vector<char> chunk(kReadChunk);
    bool progressed = false;
    std::vector<Sender> reading;
    for (Sender& sender : listener.senders) {
        const bool there = ReadSender(sender, held, chunk, progressed);
        const RequestReader::State state = sender.request.Current();
        if (state == RequestReader::State::Reading && there && Remaining(sender.deadline) > 0) {
            reading.push_back(std::move(sender));
            continue;
        }
        held -= sender.request.Held();
        if (state == RequestReader::State::Complete)
            complete.push_back(std::move(sender));
    }
    listener.senders = std::move(reading);
    return progressed;
}

// Waits at most until `deadline` for bytes from any sender.
void WaitForSenders(const Listener& listener, DWORD deadline)
{
    std::vector<pollfd> entries;
    for (const Sender& sender : listener.senders)
        entries.push_back(pollfd {sender.connection.Get(), POLLIN, 0});
    if (!entries.empty())
        poll(entries.data(), entries.size(), Remaining(deadline));
}

bool IsPredefinedClass(const std::string& name)
{
    return !name.empty() && (name[0] == '#' || AsciiLowered(name) == "button");
}

// Opens the socket for the listener's window when this process owns the
// instance lock; tried once.
void ListenOnceOwned(Listener& listener)
{
    if (listener.bound || !listener.window || !OwnsNamedMutex())
        return;
    listener.bound = true;
    sockaddr_un address {};
    if (!SocketAddress(address))
        return;
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.Valid())
        return;
    // A socket file left there is a dead owner's: while we own the lock,
    // nobody else can be bound to it.
    unlink(address.sun_path);
    struct stat info {};
    if (bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(socket.Get(), kBacklog) != 0 || lstat(address.sun_path, &info) != 0)
        return;
    // Others connect only with write access, which the umask may have taken.
    chmod(address.sun_path, 0600);
    listener.socket = std::move(socket);
    listener.path = address.sun_path;
    listener.device = info.st_dev;
    listener.inode = info.st_ino;
}

} // namespace

void ListenForOtherInstances(HWND topLevel)
{
    Listener& listener = TheListener();
    if (listener.window || !topLevel->windowClass || IsPredefinedClass(topLevel->windowClass->name))
        return;
    listener.window = topLevel;
    ListenOnceOwned(listener);
}

void StopListeningFor(HWND window)
{
    Listener& listener = TheListener();
    if (listener.window == window)
        listener.Stop();
}

void ServeOtherInstances()
{
    Listener& listener = TheListener();
    ListenOnceOwned(listener);
    if (!listener.socket.Valid())
        return;
    // A request that is streaming in is read on for a moment, not a turn
    // at a time; senders that send nothing cost no wait.
    std::vector<Sender> complete;
    const DWORD sliceEnd = GetTickCount() + kReadSliceMilliseconds;
    for (;;) {
        AcceptWaiting(listener);
        if (!ReadSenders(listener, complete) || !complete.empty() || Remaining(sliceEnd) == 0)
            break;
        WaitForSenders(listener, sliceEnd);
    }
    // Answered after the list is left alone: the window may run a modal
    // loop, which serves the socket in its turn, or close and stop it.
    for (Sender& sender : complete) {
        InstanceRequest request = sender.request.TakeRequest();
        const std::int64_t answer = Answer(request);
        send(sender.connection.Get(), &answer, sizeof answer, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
}

HWND FindRemoteWindow(LPCSTR className, LPCSTR title)
{
    if (TheListener().socket.Valid() || !className)
        return nullptr;
    // The listener takes a connection that says nothing and lets it go.
    if (!Connect(GetTickCount() + kConnectMilliseconds).Valid())
        return nullptr;
    auto& windows = RemoteWindows();
    for (const auto& remote : windows)
        if (remote->className == className &&
            remote->title == (title ? std::optional<std::string>(title) : std::nullopt))
            return &remote->handle;
    auto remote = std::make_unique<RemoteWindow>();
    remote->className = className;
    if (title)
        remote->title = title;
    windows.push_back(std::move(remote));
    return &windows.back()->handle;
}

bool IsRemoteWindow(HWND window)
{
    return window && LookUpRemote(window) != nullptr;
}

LRESULT SendToRemoteWindow(HWND window, UINT message, LPARAM lParam, DWORD timeout, bool& answered)
{
    answered = false;
    const RemoteWindow* remote = LookUpRemote(window);
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!remote || message != WM_COPYDATA || !copy || copy->cbData > kLargestData ||
        (copy->cbData > 0 && !copy->lpData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DWORD deadline = GetTickCount() + timeout;
    UniqueFd connection = Connect(deadline);
    if (!connection.Valid()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    RequestHeader header;
    header.message = message;
    header.tag = copy->dwData;
    header.classLength = static_cast<std::uint32_t>(remote->className.size());
    header.titleLength = remote->title ? static_cast<std::uint32_t>(remote->title->size()) : kNoTitle;
    header.dataLength = copy->cbData;
    const std::string title = remote->title.value_or("");
    std::int64_t answer = 0;
    if (!WriteAll(connection.Get(), &header, sizeof header, deadline) ||
        !WriteAll(connection.Get(), remote->className.data(), remote->className.size(), deadline) ||
        !WriteAll(connection.Get(), title.data(), title.size(), deadline) ||
        !WriteAll(connection.Get(), copy->lpData, copy->cbData, deadline) ||
        !ReadAll(connection.Get(), &answer, sizeof answer, deadline)) {
        SetLastError(Remaining(deadline) == 0 ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    answered = true;
    return static_cast<LRESULT>(answer);
}

DWORD RemoteSendBound()
{
    return kSendMilliseconds;
}

} // namespace platform
