// Services that take or give file names, in UTF-8 as everywhere in the
// program.  The 8-bit services of Windows read names in the ANSI code page,
// which cannot hold a Greek or Japanese name on a Western system; these go
// through the wide services instead and convert at the edge.  They keep the
// system's names and meanings, with counts in bytes of UTF-8.
//
// The profile services keep the settings where the user can write them: see
// profile.cpp.
#pragma once

// windows.h comes first: the other system headers build on it.
#include <windows.h>

#include <shellapi.h>

#undef CreateFile
#undef DeleteFile
#undef MoveFileEx
#undef GetFileAttributes
#undef GetLongPathName
#undef GetFullPathName
#undef CreateDirectory
#undef RemoveDirectory
#undef FindFirstFile
#undef FindNextFile
#undef DragQueryFile
#undef GetProfileInt
#undef WriteProfileString

HANDLE CreateFile(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                  LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                  HANDLE hTemplateFile);
BOOL DeleteFile(LPCSTR lpFileName);
BOOL MoveFileEx(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
DWORD GetFileAttributes(LPCSTR lpFileName);
DWORD GetLongPathName(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer);
DWORD GetFullPathName(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart);
BOOL CreateDirectory(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL RemoveDirectory(LPCSTR lpPathName);
// Names that do not fit cFileName in UTF-8 are passed over.
HANDLE FindFirstFile(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
BOOL FindNextFile(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);

// Our own (platform/api/win_api.h tells what they do).  Here the file is
// made under lpFileName at once, and moved over lpNewFileName once closed;
// what a process that ended too soon left, a later run removes.  The new
// file takes its folder's permissions, hTemplateFile is not looked at.
HANDLE CreateStagingFile(LPCSTR lpFileName, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
constexpr DWORD STAGING_FLUSH_BEFORE_REPLACING = 0x1;
BOOL CommitStagingFile(HANDLE hFile, LPCSTR lpFileName, LPCSTR lpNewFileName, DWORD dwFlags, HANDLE hSource = nullptr);
UINT DragQueryFile(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);

UINT GetProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault);
BOOL WriteProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString);
