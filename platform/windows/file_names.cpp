// The file services with UTF-8 names, over the wide services.
#include "platform/api/windows/utf8_services.h"

#include <algorithm>
#include <string>

#include "platform/windows/wide_text.h"

using platform::Narrow;
using platform::Widen;

namespace {

// A UTF-8 text handed back the way the 8-bit services do: with room, the
// text and its NUL, and the bytes without the NUL; without, the bytes needed
// with the NUL.
DWORD HandBack(const std::string& text, LPSTR buffer, DWORD size)
{
    // The NUL needs room too: a text of 5 bytes in a buffer of 5 leaves it untouched and gives 6,
    // in one of 6 it is copied and gives 5. A result below size therefore means success.
    if (!buffer || size <= text.size())
        return static_cast<DWORD>(text.size() + 1);
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = '\0';
    return static_cast<DWORD>(text.size());
}

} // namespace

HANDLE CreateFile(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                  LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                  HANDLE hTemplateFile)
{
    // The widened name is a temporary that lives until the call returns, so its pointer must not
    // be kept beyond this statement.
    return CreateFileW(Widen(lpFileName).c_str(), dwDesiredAccess, dwShareMode, lpSecurityAttributes,
                       dwCreationDisposition, dwFlagsAndAttributes, hTemplateFile);
}

BOOL DeleteFile(LPCSTR lpFileName)
{
    return DeleteFileW(Widen(lpFileName).c_str());
}

BOOL MoveFileEx(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags)
{
    return MoveFileExW(Widen(lpExistingFileName).c_str(), Widen(lpNewFileName).c_str(), dwFlags);
}

DWORD GetFileAttributes(LPCSTR lpFileName)
{
    return GetFileAttributesW(Widen(lpFileName).c_str());
}

DWORD GetLongPathName(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer)
{
    const std::wstring shortPath = Widen(lpszShortPath);
    // Asked without a buffer, the service counts the NUL; on success below it does not. So a
    // length that reaches needed means the path grew between the two calls, and the text is not
    // used.
    const DWORD needed = GetLongPathNameW(shortPath.c_str(), nullptr, 0);
    if (needed == 0)
        return 0;
    std::wstring longPath(needed, L'\0');
    const DWORD length = GetLongPathNameW(shortPath.c_str(), longPath.data(), needed);
    if (length == 0 || length >= needed)
        return 0;
    longPath.resize(length);
    // The caller's size is held against UTF-8 bytes, not wide characters: "é" is one wide
    // character but two bytes.
    return HandBack(Narrow(longPath), lpszLongPath, cchBuffer);
}

DWORD GetFullPathName(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart)
{
    // Cleared before anything can fail, so it is null on every return; where the file part starts
    // is not worked out here.
    if (lpFilePart)
        *lpFilePart = nullptr;
    const std::wstring name = Widen(lpFileName);
    const DWORD needed = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return 0;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(name.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return 0;
    full.resize(length);
    return HandBack(Narrow(full), lpBuffer, nBufferLength);
}

BOOL CreateDirectory(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes)
{
    return CreateDirectoryW(Widen(lpPathName).c_str(), lpSecurityAttributes);
}

BOOL RemoveDirectory(LPCSTR lpPathName)
{
    return RemoveDirectoryW(Widen(lpPathName).c_str());
}

namespace {

// The wide entry as the 8-bit services tell it; false when its name does
// not fit.
bool Narrowed(const WIN32_FIND_DATAW& wide, LPWIN32_FIND_DATAA entry)
{
    const std::string name = Narrow(wide.cFileName);
    // Tested before the entry is touched, so a refused name leaves it as it was. One wide
    // character can take three bytes: 100 of those make 300, too many for the 260 of cFileName.
    if (name.size() >= sizeof entry->cFileName)
        return false;
    *entry = {};
    entry->dwFileAttributes = wide.dwFileAttributes;
    entry->ftCreationTime = wide.ftCreationTime;
    entry->ftLastAccessTime = wide.ftLastAccessTime;
    entry->ftLastWriteTime = wide.ftLastWriteTime;
    entry->nFileSizeHigh = wide.nFileSizeHigh;
    entry->nFileSizeLow = wide.nFileSizeLow;
    // The NUL is already there, since the entry was zeroed and the name is shorter than its field.
    std::copy(name.begin(), name.end(), entry->cFileName);
    return true;
}

} // namespace

HANDLE FindFirstFile(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData)
{
    WIN32_FIND_DATAW wide {};
    HANDLE search = FindFirstFileW(Widen(lpFileName).c_str(), &wide);
    // A failed search is handed back first, since wide then holds no entry to narrow.
    if (search == INVALID_HANDLE_VALUE || Narrowed(wide, lpFindFileData))
        return search;
    // The first name did not fit, so the search moves on to the first that does.
    if (FindNextFile(search, lpFindFileData))
        return search;
    // Taken before FindClose, which may change it.
    const DWORD error = GetLastError();
    FindClose(search);
    // When no name fits, the caller is told the same as when nothing matched.
    SetLastError(error == ERROR_NO_MORE_FILES ? ERROR_FILE_NOT_FOUND : error);
    return INVALID_HANDLE_VALUE;
}

BOOL FindNextFile(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData)
{
    WIN32_FIND_DATAW wide {};
    // Names that do not fit are passed over; the loop ends with the wide service's own last error,
    // which FindFirstFile reads.
    while (FindNextFileW(hFindFile, &wide)) {
        if (Narrowed(wide, lpFindFileData))
            return TRUE;
    }
    return FALSE;
}

HANDLE CreateStagingFile(LPCSTR lpFileName, DWORD dwFlagsAndAttributes, HANDLE)
{
    // CREATE_NEW fails on a name already taken, so no existing file is emptied. Nothing is shared,
    // which is why CommitStagingFile has to close the handle before it moves the file.
    return CreateFileW(Widen(lpFileName).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       dwFlagsAndAttributes, nullptr);
}

namespace {

// Whether what stands under name is a folder, or source's own file under a
// second name.
bool MustStay(const std::wstring& name, HANDLE source)
{
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return true;
    HANDLE other = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    // A file that cannot be opened is not held back here; the move then decides.
    if (other == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION a {};
    BY_HANDLE_FILE_INFORMATION b {};
    // Two names are one file when the volume and both halves of the index agree, as with hard
    // links. Both handles stay open while they are compared.
    const bool same = GetFileInformationByHandle(source, &a) && GetFileInformationByHandle(other, &b) &&
        a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
        a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(other);
    return same;
}

} // namespace

// Takes over hFile, which is closed on every path, so the caller must not use it again. On failure
// the staging file is still under lpFileName. A null hSource skips the test for a name that must
// stay.
BOOL CommitStagingFile(HANDLE hFile, LPCSTR lpFileName, LPCSTR lpNewFileName, DWORD dwFlags, HANDLE hSource)
{
    if (hSource != nullptr && MustStay(Widen(lpNewFileName), hSource)) {
        CloseHandle(hFile);
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    // Flushed only when there is an old file to lose: its contents should go only once the new
    // ones are on the disk.
    if ((dwFlags & STAGING_FLUSH_BEFORE_REPLACING) && GetFileAttributes(lpNewFileName) != INVALID_FILE_ATTRIBUTES &&
        !FlushFileBuffers(hFile)) {
        const DWORD error = GetLastError();
        CloseHandle(hFile);
        SetLastError(error);
        return FALSE;
    }
    // A failed close can mean lost data: such a file replaces nothing.
    if (!CloseHandle(hFile))
        return FALSE;
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails, so the staging file belongs on
    // the target's volume.
    if (MoveFileEx(lpFileName, lpNewFileName, MOVEFILE_REPLACE_EXISTING))
        return TRUE;
    // ERROR_FILE_EXISTS would tell of a file still open, ERROR_ALREADY_EXISTS
    // of one that must stay.
    if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)
        SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

UINT DragQueryFile(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch)
{
    // This index asks for the number of files dropped, so no name is fetched.
    if (iFile == 0xFFFFFFFF)
        return DragQueryFileW(hDrop, iFile, nullptr, 0);
    // The length comes without the NUL, hence the one added below.
    const UINT length = DragQueryFileW(hDrop, iFile, nullptr, 0);
    if (length == 0)
        return 0;
    std::wstring wide(std::size_t(length) + 1, L'\0');
    wide.resize(DragQueryFileW(hDrop, iFile, wide.data(), length + 1));
    const std::string name = Narrow(wide);
    // The length in UTF-8 bytes, without the NUL. Leaving here for a cch of 0 also keeps cch - 1
    // from wrapping around.
    if (!lpszFile || cch == 0)
        return static_cast<UINT>(name.size());
    // As the system does: as much as fits, and a NUL.
    const std::size_t copied = std::min<std::size_t>(name.size(), cch - 1);
    // With a name of 10 bytes and a cch of 8, 7 bytes are copied, the NUL goes to index 7 and 7 is
    // returned.
    std::copy_n(name.begin(), copied, lpszFile);
    lpszFile[copied] = '\0';
    return static_cast<UINT>(copied);
}
