// SHELL and KERNEL: the registry of document types, and starting programs.
#pragma once

#include "platform/api/win_types.h"

#if !defined(_WIN32)

// A registry key is a handle of its own kind, like the window system's.
struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;

// The root of the document types.  Windows gives the predefined keys as
// 32-bit values widened with their sign, so the handle is the same on
// every pointer width.
inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(0x80000000u)));

// These answer with a system error code: ERROR_SUCCESS, or why not.
LONG RegOpenKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
// The default (unnamed) value of a key, or of its sub-key lpSubKey.
LONG RegQueryValue(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, LONG* lpcbData);
LONG RegCloseKey(HKEY hKey);

// Starts a program from a command line; a value above 31 means it started,
// ERROR_FILE_NOT_FOUND that it could not be found or started, 0 that the
// system was out of resources.
UINT WinExec(LPCSTR lpCmdLine, UINT uCmdShow);

#endif
