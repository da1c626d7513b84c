// File and directory services over POSIX calls.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/api/error_text.h"
#include "platform/api/win_api.h"
#include "platform/linux/services/folder_of_name.h"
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

// No end known: every read that comes short is read on to the end.
constexpr std::uint64_t kNoEndSeen = UINT64_MAX;

// What is known of a file opened here, kept until CloseHandle: its type
// (which an open file keeps for good) and permissions as it was opened; for
// one opened only for reading, its size then; for a staging file the folder
// it was made in, open, where it is named at the commit, and whether it was
// made without a name.
struct OpenedFile {
    mode_t mode = 0;
    int folder = -1;
    std::uint64_t endSeen = kNoEndSeen;
    bool unnamed = false;
};

std::mutex openedLock;
std::unordered_map<int, OpenedFile> opened;

void Remember(int descriptor, OpenedFile file)
{
    const std::lock_guard lock(openedLock);
    opened.insert_or_assign(descriptor, file);
}

std::optional<OpenedFile> Forget(int descriptor)
{
    const std::lock_guard lock(openedLock);
    const auto file = opened.find(descriptor);
    if (file == opened.end())
        return std::nullopt;
    const OpenedFile known = file->second;
    opened.erase(file);
    return known;
}

// 0 for a file not opened here.
mode_t RememberedMode(int descriptor)
{
    const std::lock_guard lock(openedLock);
    const auto file = opened.find(descriptor);
    return file == opened.end() ? 0 : file->second.mode;
}

std::uint64_t RememberedEnd(int descriptor)
{
    const std::lock_guard lock(openedLock);
    const auto file = opened.find(descriptor);
    return file == opened.end() ? kNoEndSeen : file->second.endSeen;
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
    // cannot hang the program (GetFileType tells what it is); files then
    // read and write as usual.  No terminal becomes the program's own.
    int descriptor = open(lpFileName, flags | O_NONBLOCK | O_NOCTTY, 0666);
    if (descriptor < 0) {
        if (errno == EEXIST && dwCreationDisposition == CREATE_NEW)
            SetLastError(ERROR_FILE_EXISTS);
        else
            FailFromErrno();
        return INVALID_HANDLE_VALUE;
    }
    // Windows opens no folder as a file; POSIX would, and fail on the first read.
    struct stat info {};
    if (fstat(descriptor, &info) != 0) {
        FailFromErrno();
        close(descriptor);
        return INVALID_HANDLE_VALUE;
    }
    if (S_ISDIR(info.st_mode)) {
        close(descriptor);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // A regular file reads and writes alike with or without O_NONBLOCK.
    if (!S_ISREG(info.st_mode))
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    OpenedFile file {info.st_mode};
    if (S_ISREG(info.st_mode) && !writes)
        file.endSeen = static_cast<std::uint64_t>(info.st_size);
    Remember(descriptor, file);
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
        const int descriptor = DescriptorOf(hFile);
        if (StartOverlapped(descriptor, false, lpBuffer, nNumberOfBytesToRead, lpOverlapped, RememberedEnd(descriptor)))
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

BOOL CancelIoEx(HANDLE hFile, OVERLAPPED* lpOverlapped)
{
    return CancelOverlapped(DescriptorOf(hFile), lpOverlapped);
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

DWORD GetFileType(HANDLE hFile)
{
    // A file opened by CreateFile was looked at then.
    struct stat info {};
    info.st_mode = RememberedMode(DescriptorOf(hFile));
    if (info.st_mode == 0 && fstat(DescriptorOf(hFile), &info) != 0) {
        FailFromErrno();
        return FILE_TYPE_UNKNOWN;
    }
    SetLastError(ERROR_SUCCESS);
    if (S_ISREG(info.st_mode))
        return FILE_TYPE_DISK;
    if (S_ISCHR(info.st_mode))
        return FILE_TYPE_CHAR;
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))
        return FILE_TYPE_PIPE;
    return FILE_TYPE_UNKNOWN;
}

BOOL CloseHandle(HANDLE hObject)
{
    platform::ForgetNamedMutex(hObject);
    if (const auto file = Forget(DescriptorOf(hObject)); file && file->folder >= 0)
        close(file->folder);
    if (CloseWhenMoved(DescriptorOf(hObject)))
        return TRUE;
    // POSIX leaves the descriptor closed even when close reports an error,
    // so it must not be closed again.
    if (close(DescriptorOf(hObject)) != 0 && errno != EINTR)
        return FailFromErrno();
    return TRUE;
}

// The name is removed from the folder it was looked up in, where a link
// another user made is not followed (FolderOfName).
BOOL DeleteFile(LPCSTR lpFileName)
{
    if (!IsValidPath(lpFileName)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const FolderOfName folder(lpFileName);
    if (!folder.Valid())
        return FALSE;
    struct stat info {};
    if (fstatat(folder.Descriptor(), folder.Name().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlinkat(folder.Descriptor(), folder.Name().c_str(), 0) != 0)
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

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { closedir(directory); }
};

// A search of FindFirstFile: the open folder and the pattern its names must
// match.  Its handle is the folder's descriptor.
struct FolderSearch {
    std::unique_ptr<DIR, DirectoryCloser> directory;
    std::string pattern;
};

std::mutex searchesLock;
std::map<int, FolderSearch> searches;

// The next entry of the search that matches its pattern, told as Windows
// tells one; false with ERROR_NO_MORE_FILES after the last.
bool NextMatch(FolderSearch& search, WIN32_FIND_DATA* data)
{
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(search.directory.get());
        if (entry == nullptr) {
            if (errno != 0)
                return FailFromErrno();
            SetLastError(ERROR_NO_MORE_FILES);
            return false;
        }
        if (fnmatch(search.pattern.c_str(), entry->d_name, 0) != 0)
            continue;
        const std::size_t length = std::strlen(entry->d_name);
        if (length >= sizeof data->cFileName)
            continue;
        *data = {};
        std::memcpy(data->cFileName, entry->d_name, length + 1);
        struct stat info {};
        if (fstatat(dirfd(search.directory.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
            const auto size = static_cast<std::uint64_t>(info.st_size);
            data->dwFileAttributes = AttributesOf(info);
            data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
            data->nFileSizeLow = static_cast<DWORD>(size);
        } else {
            data->dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
        }
        return true;
    }
}

} // namespace

HANDLE FindFirstFile(LPCSTR lpFileName, WIN32_FIND_DATA* lpFindFileData)
{
    if (!IsValidPath(lpFileName)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Looked into as DeleteFile removes from it: not through another user's link.
    const FolderOfName folder(lpFileName);
    if (!folder.Valid())
        return INVALID_HANDLE_VALUE;
    const int listed = openat(folder.Descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    FolderSearch search {std::unique_ptr<DIR, DirectoryCloser>(listed < 0 ? nullptr : fdopendir(listed)),
                         folder.Name()};
    if (!search.directory) {
        FailFromErrno();
        if (listed >= 0)
            close(listed);
        return INVALID_HANDLE_VALUE;
    }
    if (!NextMatch(search, lpFindFileData)) {
        if (GetLastError() == ERROR_NO_MORE_FILES)
            SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const int descriptor = dirfd(search.directory.get());
    const std::lock_guard lock(searchesLock);
    searches.insert_or_assign(descriptor, std::move(search));
    SetLastError(ERROR_SUCCESS);
    return HandleOf(descriptor);
}

BOOL FindNextFile(HANDLE hFindFile, WIN32_FIND_DATA* lpFindFileData)
{
    const std::lock_guard lock(searchesLock);
    const auto search = searches.find(DescriptorOf(hFindFile));
    if (search == searches.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return NextMatch(search->second, lpFindFileData) ? TRUE : FALSE;
}

BOOL FindClose(HANDLE hFindFile)
{
    const std::lock_guard lock(searchesLock);
    if (searches.erase(DescriptorOf(hFindFile)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

namespace {

std::string_view FolderPart(std::string_view path)
{
    const auto separator = path.rfind('/');
    return separator == std::string_view::npos ? std::string_view() : path.substr(0, separator);
}

std::string LastPart(const std::string& path)
{
    const auto separator = path.rfind('/');
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// Gives an open file without a name the name name in folder, which must be
// free.
bool NameUnnamedFile(int descriptor, int folder, const std::string& name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    if (linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    // Without /proc, the descriptor itself, which needs the right to search
    // for any file.
    if (errno == ENOENT && linkat(descriptor, "", folder, name.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    if (errno == EEXIST)
        SetLastError(ERROR_FILE_EXISTS);
    else
        FailFromErrno();
    return false;
}

// The permissions a new file made like template takes (before the umask):
// the template's own, as cp gives a new copy (taken as it opened the file,
// as cp takes them); those of a new file without one.
mode_t ModeLike(HANDLE hTemplateFile)
{
    if (hTemplateFile == nullptr || hTemplateFile == INVALID_HANDLE_VALUE)
        return 0666;
    struct stat info {};
    info.st_mode = RememberedMode(DescriptorOf(hTemplateFile));
    if (info.st_mode == 0 && fstat(DescriptorOf(hTemplateFile), &info) != 0)
        return 0666;
    return info.st_mode & 0777;
}

// Whether what stands under name is kept's own file: the very file, under a
// second name or reached through a link to its folder.
bool IsFileOf(HANDLE kept, const struct stat& standing)
{
    struct stat own {};
    return kept != nullptr && kept != INVALID_HANDLE_VALUE && S_ISREG(standing.st_mode) &&
        fstat(DescriptorOf(kept), &own) == 0 && own.st_dev == standing.st_dev && own.st_ino == standing.st_ino;
}

// A file of the user's under name keeps its permissions when the staged file
// replaces it; another user's file, or a link, passes on none.  replacing
// tells whether anything stands under name.  A folder, or kept's own file,
// is never replaced: ERROR_ALREADY_EXISTS.  What stands there is looked at
// in the folder held, not followed: a link is replaced, never written
// through.
bool TakeReplacedMode(int descriptor, int folder, const std::string& name, HANDLE kept, bool& replacing)
{
    struct stat replaced {};
    replacing = fstatat(folder, name.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing && kept != nullptr && (S_ISDIR(replaced.st_mode) || IsFileOf(kept, replaced))) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return false;
    }
    if (!replacing || !S_ISREG(replaced.st_mode) || replaced.st_uid != geteuid())
        return true;
    // File systems that keep no permissions (FAT through FUSE) have no
    // chmod at all; there the copy has the mode every file there has.
    if (fchmod(descriptor, replaced.st_mode & 07777) != 0 && errno != ENOSYS && errno != EOPNOTSUPP)
        return FailFromErrno();
    return true;
}

} // namespace

// The file is made in lpFileName's folder without a name (O_TMPFILE): should
// the process end before CommitStagingFile, the system takes it away with
// the process.  File systems without unnamed files get it under its name.
// Both are made in the folder opened once, where another user's link is not
// followed (FolderOfName).
HANDLE CreateStagingFile(LPCSTR lpFileName, DWORD, HANDLE hTemplateFile)
{
    if (!IsValidPath(lpFileName)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    FolderOfName folder(lpFileName);
    if (!folder.Valid())
        return INVALID_HANDLE_VALUE;
    // An unnamed file needs its name only where it replaces a file; whether
    // the name is free is seen then (CommitStagingFile).
    const mode_t mode = ModeLike(hTemplateFile);
    int descriptor = openat(folder.Descriptor(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    const bool unnamed = descriptor >= 0;
    if (descriptor < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        descriptor = openat(folder.Descriptor(), folder.Name().c_str(),
                            O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, mode);
        if (descriptor < 0 && errno == EEXIST) {
            SetLastError(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
    }
    if (descriptor < 0) {
        FailFromErrno();
        return INVALID_HANDLE_VALUE;
    }
    OpenedFile file {S_IFREG | mode, folder.Release()};
    file.unnamed = unnamed;
    Remember(descriptor, file);
    SetLastError(ERROR_SUCCESS);
    return HandleOf(descriptor);
}

BOOL CommitStagingFile(HANDLE hFile, LPCSTR lpFileName, LPCSTR lpNewFileName, DWORD dwFlags, HANDLE hSource)
{
    const int descriptor = DescriptorOf(hFile);
    // The folder the file was made in, still open: both names are given
    // there when they share it, with no second look by name.
    std::optional<FolderOfName> staging;
    const std::optional<OpenedFile> made = Forget(descriptor);
    if (made && made->folder >= 0)
        staging.emplace(made->folder, lpFileName ? lpFileName : "");
    if (!IsValidPath(lpFileName) || !IsValidPath(lpNewFileName)) {
        close(descriptor);
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (!staging)
        staging.emplace(lpFileName);
    std::optional<FolderOfName> otherTarget;
    if (FolderPart(lpFileName) != FolderPart(lpNewFileName))
        otherTarget.emplace(lpNewFileName);
    const FolderOfName& target = otherTarget ? *otherTarget : *staging;
    const std::string targetName = LastPart(lpNewFileName);
    if (!staging->Valid() || !target.Valid()) {
        const DWORD error = GetLastError();
        close(descriptor);
        SetLastError(error);
        return FALSE;
    }
    // Fails as a failed close does: the descriptor closed, the last error set.
    const auto fail = [descriptor] {
        const DWORD error = GetLastError();
        close(descriptor);
        SetLastError(error);
        return FALSE;
    };
    // A file made here is known to have a name or none; another is looked at.
    bool unnamed = made && made->unnamed;
    if (!made || made->folder < 0) {
        struct stat info {};
        if (fstat(descriptor, &info) != 0) {
            FailFromErrno();
            return fail();
        }
        unnamed = info.st_nlink == 0;
    }
    // Where nothing bears the new name yet, an unnamed file takes it at
    // once: a name less to make and to move, and nothing replaced that
    // would need the data on the disk first.  A failed close takes it away
    // again.
    if (unnamed && NameUnnamedFile(descriptor, target.Descriptor(), targetName)) {
        if (CloseHandle(hFile))
            return TRUE;
        const DWORD error = GetLastError();
        unlinkat(target.Descriptor(), targetName.c_str(), 0);
        SetLastError(error);
        return FALSE;
    }
    bool replacing = false;
    if (!TakeReplacedMode(descriptor, target.Descriptor(), targetName, hSource, replacing))
        return fail();
    if (replacing && (dwFlags & STAGING_FLUSH_BEFORE_REPLACING) && !FlushFileBuffers(hFile))
        return fail();
    if (unnamed && !NameUnnamedFile(descriptor, staging->Descriptor(), staging->Name())) {
        // Another file has the name: the file stays open, as it was made,
        // for the caller to commit under another.
        if (GetLastError() == ERROR_FILE_EXISTS && made && made->folder >= 0) {
            Remember(descriptor, {made->mode, staging->Release(), made->endSeen, true});
            SetLastError(ERROR_FILE_EXISTS);
            return FALSE;
        }
        return fail();
    }
    // A failed close can mean lost data: such a file replaces nothing.
    if (!CloseHandle(hFile))
        return FALSE;
    // A folder under the new name refuses the file (EISDIR), as Windows
    // refuses it access.
    if (renameat(staging->Descriptor(), staging->Name().c_str(), target.Descriptor(), targetName.c_str()) == 0)
        return TRUE;
    if (errno == EISDIR) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return FailFromErrno();
}
