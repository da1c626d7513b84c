// The Windows services Odelix is written against.
//
// The portable code (app/, midi/, ui/) calls these by their Windows names,
// types and constants.  Only the services the program uses are declared,
// with the meanings Windows gives them.
//
// Where each service comes from (platform/windows is our layer in
// odelix.exe, platform/linux everything on Linux):
//
//   service                               on Windows (odelix.exe)        on Linux (platform/linux/)
//   ------------------------------------  -----------------------------  --------------------------
//   windows, messages, painting, GDI and  the system (USER32, GDI32)     window/, gdi/, and the
//   stock fonts, menus, TrackPopupMenu,                                  displays sdl/, headless/
//   message boxes, icons
//   CreateWindow(Ex), BeginPaint,         platform/windows (drawn at 96  window/ (the frame shown
//   EndPaint, GetDC, ReleaseDC,           DPI, shown at the monitor's    at the screen's scale)
//   GetClientRect, GetStockObject's       whole-number scale:
//   fonts, LoadIcon, DrawIcon             scaled_windows.h)
//   MonitorFromRect, GetMonitorInfo       the system (USER32)            window/ (the display's
//                                                                        monitors and work areas:
//                                                                        SDL's displays, the
//                                                                        headless screen)
//   SetTimer, KillTimer                   the system (USER32)            window/ (the message
//                                                                        queue's timers)
//   DragAcceptFiles, DragFinish           the system (SHELL32)           window/
//   DragQueryFile                         platform/windows (UTF-8 names  window/
//                                         over DragQueryFileW)
//   file and directory services,          platform/windows (UTF-8 names  services/
//   GetLongPathName                       over the wide services)
//   ReadFile, WriteFile, overlapped I/O,  the system (KERNEL32)          services/
//   FlushFileBuffers, CloseHandle, errors
//   GetProfileInt, WriteProfileString     platform/windows (WIN.INI, and services/
//                                         %APPDATA%\Odelix\win.ini when
//                                         WIN.INI cannot be written)
//   RegOpenKey, RegQueryValue, WinExec    the system (ADVAPI32, KERNEL32) services/
//   GetVersion, GetModuleHandle,          the system (KERNEL32)          services/
//   OpenProcess, GetExitCodeProcess
//   FindFirstFile, FindNextFile           platform/windows (UTF-8 names  services/
//                                         over the wide services)
//   CreateStagingFile, CommitStagingFile  platform/windows: a named file services/: a file without
//   (our own, below)                      moved over when complete       a name (O_TMPFILE) until
//                                                                        it is complete
//   SetClassLongPtr                       platform/windows (a new brush  window/
//                                         erases at the next paint)
//   the command tail, standard error      platform/windows,              the C library (argv, and
//                                         platform/common/command_tail   stderr through fwrite)
//
// On Windows this header gives way to the system's own and to the few
// services of our layer that keep the system's names (platform/api/windows/);
// elsewhere the declarations below are implemented by platform/linux.
#pragma once

#if defined(_WIN32)
#include "platform/api/windows/system.h"
#else

#include "platform/api/win_profile.h"
#include "platform/api/win_shell.h"
#include "platform/api/win_types.h"
#include "platform/api/win_user.h"

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
};

struct SECURITY_ATTRIBUTES;

// An asynchronous read or write at a file offset.  Internal holds the
// status while the operation is under way, InternalHigh the bytes moved.
struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t {0});

// CreateFile access, sharing and disposition.
constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;

// GetFileType.
constexpr DWORD FILE_TYPE_UNKNOWN = 0x0000;
constexpr DWORD FILE_TYPE_DISK = 0x0001;
constexpr DWORD FILE_TYPE_CHAR = 0x0002;
constexpr DWORD FILE_TYPE_PIPE = 0x0003;

// File attributes.
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// MoveFileEx flags.
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;

// FormatMessage flags.
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;

// System error codes (GetLastError).
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_HANDLE_DISK_FULL = 39;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_FILE_TOO_LARGE = 223;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_DIRECTORY = 267;
constexpr DWORD ERROR_OPERATION_ABORTED = 995;
constexpr DWORD ERROR_IO_INCOMPLETE = 996;
constexpr DWORD ERROR_IO_PENDING = 997;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_TIMEOUT = 1460;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
constexpr DWORD ERROR_INVALID_INDEX = 1413;
constexpr DWORD ERROR_NOT_FOUND = 1168;

constexpr UINT MAX_PATH = 260;

// WaitForSingleObject.
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED = 0x00000080;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
// A folder entry found by FindFirstFile or FindNextFile.
struct WIN32_FIND_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char cFileName[MAX_PATH];
    char cAlternateFileName[14];
};

// OpenProcess access, and what GetExitCodeProcess tells of a running process.
constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x00001000;
constexpr DWORD STILL_ACTIVE = 259;

// KERNEL: version and process.
DWORD GetVersion();
DWORD GetCurrentProcessId();
void Sleep(DWORD dwMilliseconds);
// Milliseconds since the system started, wrapping after 49.7 days.
DWORD GetTickCount();
// The program's own module, whose resources LoadIcon reads; any name but
// nullptr is not found.
HINSTANCE GetModuleHandle(LPCSTR lpModuleName);
// Any process of the system, whether ours or not; nullptr with
// ERROR_INVALID_PARAMETER when there is none of that id.  The exit code of a
// process that is not our child is not known: it reads 0 once it has ended.
HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
BOOL GetExitCodeProcess(HANDLE hProcess, DWORD* lpExitCode);

// KERNEL: files.
HANDLE CreateFile(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                  SECURITY_ATTRIBUTES* lpSecurityAttributes, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                  HANDLE hTemplateFile);
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, DWORD* lpNumberOfBytesRead,
              OVERLAPPED* lpOverlapped);
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, DWORD* lpNumberOfBytesWritten,
               OVERLAPPED* lpOverlapped);
BOOL GetOverlappedResult(HANDLE hFile, OVERLAPPED* lpOverlapped, DWORD* lpNumberOfBytesTransferred, BOOL bWait);
// Asks that the transfer started with lpOverlapped on hFile end with
// ERROR_OPERATION_ABORTED (all of the file's, when nullptr); FALSE with
// ERROR_NOT_FOUND when none is under way.  Whether it ends, and when, is the
// system's: the transfer's OVERLAPPED and buffer stay its own until then.
// On Linux one being carried out ends after the call it is in, which no
// cancellation interrupts, and then reports nothing.
BOOL CancelIoEx(HANDLE hFile, OVERLAPPED* lpOverlapped);
BOOL FlushFileBuffers(HANDLE hFile);
BOOL GetFileInformationByHandle(HANDLE hFile, BY_HANDLE_FILE_INFORMATION* lpFileInformation);
// FILE_TYPE_DISK for a regular file; on Linux FILE_TYPE_CHAR for a character
// device, FILE_TYPE_PIPE for a FIFO or socket, FILE_TYPE_UNKNOWN for the rest.
DWORD GetFileType(HANDLE hFile);
BOOL CloseHandle(HANDLE hObject);
BOOL DeleteFile(LPCSTR lpFileName);
BOOL MoveFileEx(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
DWORD GetFileAttributes(LPCSTR lpFileName);
DWORD GetLongPathName(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer);
// The name made absolute against the current folder.  On Linux the folder
// is put before a relative name as it is ("." and ".." kept, since a link
// may lead elsewhere); lpFilePart is not filled in.
DWORD GetFullPathName(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart);

// KERNEL: directories.
BOOL CreateDirectory(LPCSTR lpPathName, SECURITY_ATTRIBUTES* lpSecurityAttributes);
BOOL RemoveDirectory(LPCSTR lpPathName);
// The entries of a folder whose names match the file name of lpFileName,
// where '*' stands for any run of characters and '?' for one.  FindClose
// ends the search.
HANDLE FindFirstFile(LPCSTR lpFileName, WIN32_FIND_DATA* lpFindFileData);
BOOL FindNextFile(HANDLE hFindFile, WIN32_FIND_DATA* lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

// Our own, with the same meaning on both systems (platform/api/windows/
// declares them for odelix.exe): a new file, opened for reading and writing
// and shared with nobody, that is to bear the name lpFileName, which must
// not exist yet (ERROR_FILE_EXISTS).  Where the system can, it has no name
// until CommitStagingFile, so that it goes with the process should that end
// first, and whether lpFileName is free is seen only there; elsewhere it is
// made under lpFileName at once.  hTemplateFile, an
// open file or nullptr, gives its permissions as a template does to
// CreateFile: on Linux the new file takes the template's less the umask, as
// cp gives a new copy (Windows gives a new file its folder's).  On Linux
// lpFileName's folder, when a symbolic link, is followed only when the user
// or root made it (ERROR_FOREIGN_LINK), in this call and in the others that
// write or remove in a folder (CommitStagingFile, DeleteFile) or list one
// (FindFirstFile); each call works in the folder it looked at.
HANDLE CreateStagingFile(LPCSTR lpFileName, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// Closes hFile, whatever the outcome but one (below), gives the file lpFileName, the name it
// was made for, and moves it over lpNewFileName as MoveFileEx does with
// MOVEFILE_REPLACE_EXISTING (an unnamed file where nothing stands under
// lpNewFileName takes that name at once).  A file of the user's that it
// replaces passes its permissions on (on Linux).  With
// STAGING_FLUSH_BEFORE_REPLACING in dwFlags a file that replaces another
// reaches the disk first (FlushFileBuffers), so that a crash cannot leave
// neither.  With hSource, an open file, lpNewFileName's file is not replaced
// where it is hSource's own (the very file under a second name, or through
// a link to its folder) or a folder: ERROR_ALREADY_EXISTS.  On failure the
// file may still stand under lpFileName.  An
// unnamed file whose lpFileName another file has taken fails with
// ERROR_FILE_EXISTS and stays open, hFile to be committed again under
// another name (on Linux).
constexpr DWORD STAGING_FLUSH_BEFORE_REPLACING = 0x1;
BOOL CommitStagingFile(HANDLE hFile, LPCSTR lpFileName, LPCSTR lpNewFileName, DWORD dwFlags, HANDLE hSource = nullptr);

// KERNEL: named mutexes, one per name for all programs of the user's
// session (on Linux: of the user and the X display, a lock file in the
// user's private runtime folder, let go by the system when the process
// ends).  CreateMutex says ERROR_ALREADY_EXISTS when another program has
// it; the owner lets go with ReleaseMutex or CloseHandle.
HANDLE CreateMutex(SECURITY_ATTRIBUTES* lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
BOOL ReleaseMutex(HANDLE hMutex);
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);

// KERNEL: events, set or not, as an overlapped transfer's hEvent is: the
// system resets it as the transfer starts and sets it when it is over.  On
// Linux a transfer given an event is never done within ReadFile or
// WriteFile, so that the caller can wait for other things meanwhile
// (MsgWaitForMultipleObjects); only manual-reset events without a name.
HANDLE CreateEvent(SECURITY_ATTRIBUTES* lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);

// KERNEL: errors.
DWORD GetLastError();
void SetLastError(DWORD dwErrCode);
DWORD FormatMessage(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPSTR lpBuffer, DWORD nSize,
                    void* Arguments);

#endif
