#include <time.h>
#include <unistd.h>

#include "platform/api/win_api.h"

// Reported as version 3.95, the number Windows 95 gives a program: the system
// keeps long file names, and on POSIX every path is already in its long form.
DWORD GetVersion()
{
    constexpr DWORD kMajor = 3;
    constexpr DWORD kMinor = 95;
    return kMajor | (kMinor << 8);
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

DWORD GetTickCount()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto milliseconds = static_cast<unsigned long long>(now.tv_sec) * 1000ULL +
        static_cast<unsigned long long>(now.tv_nsec) / 1000000ULL;
    return static_cast<DWORD>(milliseconds);
}

HINSTANCE GetModuleHandle(LPCSTR lpModuleName)
{
    // The program is the only module; its handle is never looked into.
    static const char program = 0;
    if (lpModuleName)
        return nullptr;
    return reinterpret_cast<HINSTANCE>(const_cast<char*>(&program));
}
