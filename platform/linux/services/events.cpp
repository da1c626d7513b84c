// Manual-reset events over eventfd: set while its count is not zero, so
// that poll tells a set one as readable.
#include "platform/linux/services/events.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/linux/services/last_error.h"

int EventDescriptor(HANDLE event)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(event));
}

HANDLE CreateEvent(SECURITY_ATTRIBUTES*, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName)
{
    if (!bManualReset || lpName != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    int descriptor = eventfd(bInitialState ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (descriptor < 0) {
        FailFromErrno();
        return nullptr;
    }
    // Descriptor 0 would read as no handle at all.
    if (descriptor == 0) {
        const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, 1);
        const int error = errno;
        close(descriptor);
        if (moved < 0) {
            SetLastError(ErrorCodeFromErrno(error));
            return nullptr;
        }
        descriptor = moved;
    }
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(descriptor));
}

BOOL SetEvent(HANDLE hEvent)
{
    // A count already at its top is an event already set.
    if (eventfd_write(EventDescriptor(hEvent), 1) != 0 && errno != EAGAIN)
        return FailFromErrno();
    return TRUE;
}

BOOL ResetEvent(HANDLE hEvent)
{
    eventfd_t count = 0;
    // A read takes the whole count; one that finds none finds it reset.
    if (eventfd_read(EventDescriptor(hEvent), &count) != 0 && errno != EAGAIN)
        return FailFromErrno();
    return TRUE;
}
