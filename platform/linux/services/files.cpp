// File and directory services over POSIX calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/api/win_api.h"
#include "platform/linux/services/instance_lock.h"
#include "platform/linux/services/last_error.h"
#include "platform/linux/services/overlapped_io.h"

namespace {

int DescriptorOf(HANDLE handle)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}

HANDLE HandleOf(int descriptor)
{
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(descriptor));
}

bool IsValidPath(LPCSTR path)
{
    return path != nullptr && path[0] != '\0';
}

DWORD AttributesOf(const struct stat& info)
{
    DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}

} // namespace

HANDLE CreateFile(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD, SECURITY_ATTRIBUTES*, DWORD dwCreationDisposition,
                  DWORD, HANDLE)
{
    if (!IsValidPath(lpFileName)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const bool reads = dwDesiredAccess & GENERIC_READ;
    const bool writes = dwDesiredAccess & GENERIC_WRITE;
    int flags = O_CLOEXEC;
    if (reads && writes)
        flags |= O_RDWR;
    else if (writes)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    switch (dwCreationDisposition) {
    case CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_EXISTING:
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }

    // Opened without blocking so that a FIFO or device under a file's name
    // cannot hang the program; files then read and write as usual.
    int descriptor = open(lpFileName, flags | O_NONBLOCK, 0666);
    if (descriptor < 0) {
        if (errno == EEXIST && dwCreationDisposition == CREATE_NEW)
            SetLastError(ERROR_FILE_EXISTS);
        else
            FailFromErrno();
        return INVALID_HANDLE_VALUE;
    }
    // Windows opens no folder as a file; POSIX would, and fail on the first read.
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(descriptor);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    SetLastError(ERROR_SUCCESS);
    return HandleOf(descriptor);
}

namespace {

// An overlapped transfer done within the call, told as Windows tells one:
// TRUE with the count, or FALSE with its error.  GetOverlappedResult
// reports it as well.
BOOL CompletedAtOnce(const OVERLAPPED* overlapped, DWORD* transferred)
{
    const auto status = static_cast<DWORD>(overlapped->Internal);
    if (status != ERROR_SUCCESS) {
        SetLastError(status);
        return FALSE;
    }
    if (transferred)
        *transferred = static_cast<DWORD>(overlapped->InternalHigh);
    return TRUE;
}

} // namespace

// With an OVERLAPPED the transfer runs at its offset while the caller goes
// on, and is reported by GetOverlappedResult; a small one may be done at
// once.
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, DWORD* lpNumberOfBytesRead,
              OVERLAPPED* lpOverlapped)
{
    if (lpOverlapped) {
        if (StartOverlapped(DescriptorOf(hFile), false, lpBuffer, nNumberOfBytesToRead, lpOverlapped))
            return CompletedAtOnce(lpOverlapped, lpNumberOfBytesRead);
        SetLastError(ERROR_IO_PENDING);
        return FALSE;
    }
    *lpNumberOfBytesRead = 0;
    ssize_t count;
    do {
        count = read(DescriptorOf(hFile), lpBuffer, nNumberOfBytesToRead);
    } while (count < 0 && errno == EINTR);
    if (count < 0)
        return FailFromErrno();
    *lpNumberOfBytesRead = static_cast<DWORD>(count);
    return TRUE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, DWORD* lpNumberOfBytesWritten,
               OVERLAPPED* lpOverlapped)
{
    if (lpOverlapped) {
        if (StartOverlapped(DescriptorOf(hFile), true, const_cast<LPVOID>(lpBuffer), nNumberOfBytesToWrite,
                            lpOverlapped))
            return CompletedAtOnce(lpOverlapped, lpNumberOfBytesWritten);
        SetLastError(ERROR_IO_PENDING);
        return FALSE;
    }
    const auto* bytes = static_cast<const char*>(lpBuffer);
    DWORD written = 0;
    while (written < nNumberOfBytesToWrite) {
        ssize_t count = write(DescriptorOf(hFile), bytes + written, nNumberOfBytesToWrite - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            if (lpNumberOfBytesWritten)
                *lpNumberOfBytesWritten = written;
            return FailFromErrno();
        }
        written += static_cast<DWORD>(count);
    }
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = written;
    return TRUE;
}

BOOL GetOverlappedResult(HANDLE, OVERLAPPED* lpOverlapped, DWORD* lpNumberOfBytesTransferred, BOOL bWait)
{
    return FinishOverlapped(lpOverlapped, lpNumberOfBytesTransferred, bWait);
}

BOOL FlushFileBuffers(HANDLE hFile)
{
    if (fdatasync(DescriptorOf(hFile)) != 0)
        return FailFromErrno();
    return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE hFile, BY_HANDLE_FILE_INFORMATION* lpFileInformation)
{
    struct stat info {};
    if (fstat(DescriptorOf(hFile), &info) != 0)
        return FailFromErrno();
    *lpFileInformation = {};
    const auto device = static_cast<std::uint64_t>(info.st_dev);
    const auto inode = static_cast<std::uint64_t>(info.st_ino);
    const auto size = static_cast<std::uint64_t>(info.st_size);
    lpFileInformation->dwFileAttributes = AttributesOf(info);
    lpFileInformation->dwVolumeSerialNumber = static_cast<DWORD>(device ^ (device >> 32));
    lpFileInformation->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    lpFileInformation->nFileSizeLow = static_cast<DWORD>(size);
    lpFileInformation->nNumberOfLinks = static_cast<DWORD>(info.st_nlink);
    lpFileInformation->nFileIndexHigh = static_cast<DWORD>(inode >> 32);
    lpFileInformation->nFileIndexLow = static_cast<DWORD>(inode);
    return TRUE;
}

BOOL CloseHandle(HANDLE hObject)
{
    platform::ForgetNamedMutex(hObject);
    // POSIX leaves the descriptor closed even when close reports an error,
    // so it must not be closed again.
    if (close(DescriptorOf(hObject)) != 0 && errno != EINTR)
        return FailFromErrno();
    return TRUE;
}

BOOL DeleteFile(LPCSTR lpFileName)
{
    if (!IsValidPath(lpFileName)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    struct stat info {};
    if (lstat(lpFileName, &info) == 0 && S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(lpFileName) != 0)
        return FailFromErrno();
    return TRUE;
}

BOOL MoveFileEx(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags)
{
    if (!IsValidPath(lpExistingFileName) || !IsValidPath(lpNewFileName)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) {
        // link() refuses an existing name, so no file is ever replaced here.
        if (link(lpExistingFileName, lpNewFileName) != 0)
            return FailFromErrno();
        if (unlink(lpExistingFileName) != 0)
            return FailFromErrno();
        return TRUE;
    }
    struct stat info {};
    if (stat(lpNewFileName, &info) == 0 && S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (rename(lpExistingFileName, lpNewFileName) != 0)
        return FailFromErrno();
    return TRUE;
}

DWORD GetFileAttributes(LPCSTR lpFileName)
{
    struct stat info {};
    if (!IsValidPath(lpFileName)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (stat(lpFileName, &info) != 0) {
        FailFromErrno();
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(info);
}

DWORD GetLongPathName(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer)
{
    // A POSIX path has no short form: the long name is the path itself, for
    // any path that names an existing file.
    struct stat info {};
    if (!IsValidPath(lpszShortPath) || stat(lpszShortPath, &info) != 0) {
        if (IsValidPath(lpszShortPath))
            FailFromErrno();
        else
            SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    const auto length = static_cast<DWORD>(std::strlen(lpszShortPath));
    if (lpszLongPath == nullptr || cchBuffer <= length)
        return length + 1;
    std::memcpy(lpszLongPath, lpszShortPath, length + 1);
    return length;
}

DWORD GetFullPathName(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart)
{
    if (lpFilePart)
        *lpFilePart = nullptr;
    if (!IsValidPath(lpFileName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string full;
    if (lpFileName[0] != '/') {
        const std::unique_ptr<char, decltype(&std::free)> folder(getcwd(nullptr, 0), &std::free);
        if (!folder) {
            FailFromErrno();
            return 0;
        }
        full = folder.get();
        if (full.empty() || full.back() != '/')
            full += '/';
    }
    full += lpFileName;
    const auto length = static_cast<DWORD>(full.size());
    if (lpBuffer == nullptr || nBufferLength <= length)
        return length + 1;
    std::memcpy(lpBuffer, full.c_str(), std::size_t(length) + 1);
    return length;
}

BOOL CreateDirectory(LPCSTR lpPathName, SECURITY_ATTRIBUTES*)
{
    if (!IsValidPath(lpPathName)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (mkdir(lpPathName, 0777) != 0)
        return FailFromErrno();
    return TRUE;
}

BOOL RemoveDirectory(LPCSTR lpPathName)
{
    if (!IsValidPath(lpPathName)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (rmdir(lpPathName) != 0)
        return FailFromErrno();
    return TRUE;
}
