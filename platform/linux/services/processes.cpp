// Processes of the system by their ids, over pidfd_open, or kill() where the
// kernel has no process descriptors.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>

#include "platform/api/win_api.h"
#include "platform/linux/services/last_error.h"

namespace {

int DescriptorOf(HANDLE handle)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}

HANDLE HandleOf(int descriptor)
{
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(descriptor));
}

} // namespace

HANDLE OpenProcess(DWORD, BOOL, DWORD dwProcessId)
{
    // Id 0 names no process here (kill() would take it for our group).
    if (dwProcessId == 0 || dwProcessId > static_cast<DWORD>(INT_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto pid = static_cast<pid_t>(dwProcessId);
    int descriptor = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (descriptor < 0) {
        if (errno == ENOSYS)
            // It runs, but cannot be held: as Windows says of a process of
            // someone else.
            SetLastError(kill(pid, 0) != 0 && errno == ESRCH ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
        else if (errno == ESRCH)
            SetLastError(ERROR_INVALID_PARAMETER);
        else
            FailFromErrno();
        return nullptr;
    }
    // Descriptor 0 would read as the null handle.
    if (descriptor == 0) {
        const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, 1);
        close(descriptor);
        if (moved < 0) {
            FailFromErrno();
            return nullptr;
        }
        descriptor = moved;
    }
    SetLastError(ERROR_SUCCESS);
    return HandleOf(descriptor);
}

// A process descriptor becomes readable when its process has ended, also
// while it waits, unreaped, for its parent.
BOOL GetExitCodeProcess(HANDLE hProcess, DWORD* lpExitCode)
{
    pollfd entry {DescriptorOf(hProcess), POLLIN, 0};
    int ready;
    do {
        ready = poll(&entry, 1, 0);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return FailFromErrno();
    *lpExitCode = ready == 0 ? STILL_ACTIVE : 0;
    return TRUE;
}
