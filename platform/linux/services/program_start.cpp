// WinExec: starting a program from a Windows command line, without a shell.
//
// The program runs on its own: it is started from a grandchild that leaves
// the caller's session, so it is neither waited for nor left as a zombie,
// and it keeps none of the caller's files beyond the standard three.
#include "platform/linux/services/command_line_split.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/api/win_api.h"
#include "platform/linux/services/unique_fd.h"

extern char** environ;

namespace platform {

namespace {

bool IsProgramFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

} // namespace

std::optional<std::string> FindProgram(std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    if (name.find('/') != std::string_view::npos)
        return std::string(name);
    const char* path = std::getenv("PATH");
    // Without PATH, the folders the system's own program search falls back to.
    std::string_view folders = path != nullptr ? path : "/bin:/usr/bin";
    for (;;) {
        const std::size_t colon = folders.find(':');
        std::string_view folder = folders.substr(0, colon);
        // An empty entry stands for the current folder, as for the shell.
        std::string candidate = folder.empty() ? std::string(".") : std::string(folder);
        candidate += '/';
        candidate.append(name);
        if (IsProgramFile(candidate))
            return candidate;
        if (colon == std::string_view::npos)
            return std::nullopt;
        folders.remove_prefix(colon + 1);
    }
}

} // namespace platform

namespace {

using platform::UniqueFd;

constexpr UINT kStarted = 33;
constexpr UINT kOutOfResources = 0;
constexpr UINT kNotStarted = ERROR_FILE_NOT_FOUND;

UINT ResultForErrno(int error)
{
    return error == ENOMEM || error == EAGAIN || error == EMFILE || error == ENFILE ? kOutOfResources : kNotStarted;
}

// Moves a descriptor above the standard three, so that closing everything
// above 2 in the child is a clean cut around it.
bool LiftAboveStandard(UniqueFd& fd)
{
    if (fd.Get() > 2)
        return true;
    const int lifted = fcntl(fd.Get(), F_DUPFD_CLOEXEC, 3);
    if (lifted < 0)
        return false;
    fd = UniqueFd(lifted);
    return true;
}

// What the grandchild needs, all made before forking: from the fork to the
// exec only async-signal-safe calls are made.
struct Launch {
    std::string program;
    std::vector<std::string> arguments;
    std::vector<char*> argv;
    sigset_t noSignalsBlocked;
    struct sigaction defaultAction;
    int lastFd;
};

void CloseAllAbove2Except(int keep, int lastFd)
{
    const auto closeRange = [lastFd](int first, int last) {
        if (first > last)
            return;
        if (close_range(static_cast<unsigned>(first), static_cast<unsigned>(last), 0) == 0)
            return;
        for (int fd = first; fd <= last && fd <= lastFd; ++fd)
            close(fd);
    };
    closeRange(3, keep - 1);
    closeRange(keep + 1, lastFd);
}

void WriteErrno(int fd, int error)
{
    while (write(fd, &error, sizeof error) < 0 && errno == EINTR) {}
}

// The grandchild: becomes a session of its own, drops what it inherited and
// becomes the program.  A failed exec is told through the pipe.
[[noreturn]] void RunProgram(const Launch& launch, int report)
{
    setsid();
    // Handlers go at the exec by themselves, but ignored signals and the
    // blocked set would be passed on to the program.
    for (int number = 1; number < NSIG; ++number)
        sigaction(number, &launch.defaultAction, nullptr);
    sigprocmask(SIG_SETMASK, &launch.noSignalsBlocked, nullptr);
    CloseAllAbove2Except(report, launch.lastFd);
    execve(launch.program.c_str(), launch.argv.data(), environ);
    WriteErrno(report, errno);
    _exit(127);
}

} // namespace

UINT WinExec(LPCSTR lpCmdLine, UINT /*uCmdShow*/)
{
    if (lpCmdLine == nullptr)
        return kNotStarted;
    Launch launch {};
    launch.arguments = platform::SplitWindowsCommandLine(lpCmdLine);
    if (launch.arguments.empty())
        return kNotStarted;
    const auto program = platform::FindProgram(launch.arguments.front());
    if (!program)
        return kNotStarted;
    launch.program = *program;
    for (std::string& argument : launch.arguments)
        launch.argv.push_back(argument.data());
    launch.argv.push_back(nullptr);
    sigemptyset(&launch.noSignalsBlocked);
    launch.defaultAction = {};
    launch.defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&launch.defaultAction.sa_mask);
    const long openMax = sysconf(_SC_OPEN_MAX);
    launch.lastFd = openMax > 0 && openMax < 65536 ? static_cast<int>(openMax - 1) : 65535;

    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return ResultForErrno(errno);
    UniqueFd reading(ends[0]);
    UniqueFd writing(ends[1]);
    if (!LiftAboveStandard(reading) || !LiftAboveStandard(writing))
        return ResultForErrno(errno);

    const pid_t child = fork();
    if (child < 0)
        return ResultForErrno(errno);
    if (child == 0) {
        // The child only starts the grandchild and ends, so that the program
        // belongs to no one here.  _Fork, unlike fork, may be called after a
        // fork in a process that had threads.
        const pid_t grandchild = _Fork();
        if (grandchild < 0) {
            WriteErrno(writing.Get(), errno);
            _exit(1);
        }
        if (grandchild == 0)
            RunProgram(launch, writing.Get());
        _exit(0);
    }

    writing.Reset();
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}

    // The pipe closes without a word when the exec succeeds.
    int error = 0;
    std::size_t got = 0;
    char* bytes = reinterpret_cast<char*>(&error);
    for (;;) {
        const ssize_t count = read(reading.Get(), bytes + got, sizeof error - got);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        got += static_cast<std::size_t>(count);
        if (got == sizeof error)
            break;
    }
    if (got == 0)
        return kStarted;
    return ResultForErrno(got == sizeof error ? error : EIO);
}
