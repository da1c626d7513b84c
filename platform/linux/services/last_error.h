// The POSIX side of GetLastError: errno values told as Windows error codes.
#pragma once

#include "platform/api/win_api.h"

// Windows codes for the errno values that have a Windows twin; any other
// errno is kept whole as an application-defined code (bit 29 set), so that
// FormatMessage can still give the system's own text for it.
DWORD ErrorCodeFromErrno(int error);
int ErrnoFromErrorCode(DWORD code);

// Sets the thread's last error from errno and returns FALSE, for the common
// ending of a failed call.
BOOL FailFromErrno();
