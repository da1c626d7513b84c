// KERNEL: the user's profile (WIN.INI).
#pragma once

#include "platform/api/win_types.h"

#if !defined(_WIN32)

// Declares reading and writing of settings by section and key, for builds without the Windows
// headers.
UINT GetProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault);
DWORD GetProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString, DWORD nSize);
BOOL WriteProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString);

#endif
