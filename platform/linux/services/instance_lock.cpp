// Named mutexes as lock files: each name is a file in the user's private
// folder, owned while this process holds flock() on it.  The kernel lets go
// of the lock when the process ends, however it ends, so a lock is never
// left behind by a dead program.
#include "platform/linux/services/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <vector>

#include "platform/linux/services/last_error.h"

namespace platform {
namespace {

constexpr DWORD ERROR_NOT_OWNER = 288;
constexpr DWORD kRetryMilliseconds = 10;

struct NamedMutex {
    int descriptor = -1;
    bool owned = false;
};

struct MutexTable {
    std::mutex guard;
    std::vector<NamedMutex> mutexes;
};

MutexTable& TheTable()
{
    static MutexTable table;
    return table;
}

int DescriptorOf(HANDLE handle)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}

// A folder of ours, not a link, that no one else may read, write or enter.
bool IsPrivateFolder(const std::string& path, uid_t user)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == user &&
        (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// Letters, digits, ". _ -" and those of `alsoKept` as they are, anything
// else as "_".
std::string FileNamePart(std::string_view text, std::string_view alsoKept = {})
{
    std::string part(text);
    for (char& c : part) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
            c == '_' || c == '-' || alsoKept.find(c) != std::string_view::npos;
        if (!plain)
            c = '_';
    }
    return part;
}

NamedMutex* Find(MutexTable& table, HANDLE handle)
{
    const int descriptor = DescriptorOf(handle);
    const auto found = std::find_if(table.mutexes.begin(), table.mutexes.end(),
                                    [descriptor](const NamedMutex& mutex) { return mutex.descriptor == descriptor; });
    return found == table.mutexes.end() ? nullptr : &*found;
}

} // namespace

std::string UserRuntimeFolder()
{
    const uid_t user = getuid();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && IsPrivateFolder(runtime, user))
        return runtime;
    const std::string folder = "/tmp/odelix-" + std::to_string(user);
    if (mkdir(folder.c_str(), 0700) == 0) {
        // The umask may have taken the owner's own rights away.
        chmod(folder.c_str(), 0700);
    } else if (errno != EEXIST) {
        FailFromErrno();
        return {};
    }
    // One that was there already must be ours and private: another user's
    // folder, or a link, is never used.
    if (!IsPrivateFolder(folder, user)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }
    return folder;
}

std::string DisplayNamePart()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || display[0] == '\0')
        return "none";
    // ":0" and "host:10.0" keep their colons.
    return FileNamePart(display, ":");
}

bool OwnsNamedMutex()
{
    MutexTable& table = TheTable();
    const std::lock_guard lock(table.guard);
    return std::any_of(table.mutexes.begin(), table.mutexes.end(), [](const NamedMutex& m) { return m.owned; });
}

void ForgetNamedMutex(HANDLE handle)
{
    MutexTable& table = TheTable();
    const std::lock_guard lock(table.guard);
    const int descriptor = DescriptorOf(handle);
    std::erase_if(table.mutexes, [descriptor](const NamedMutex& mutex) { return mutex.descriptor == descriptor; });
}

} // namespace platform

HANDLE CreateMutex(SECURITY_ATTRIBUTES*, BOOL bInitialOwner, LPCSTR lpName)
{
    if (!lpName || lpName[0] == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string folder = platform::UserRuntimeFolder();
    if (folder.empty())
        return nullptr;
    // "Local\Name" and "Name" are the same lock: there is one namespace.
    std::string_view name(lpName);
    if (const auto separator = name.rfind('\\'); separator != std::string_view::npos)
        name.remove_prefix(separator + 1);
    const std::string path = folder + "/" + platform::FileNamePart(name) + "-" + platform::DisplayNamePart() + ".lock";
    int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        FailFromErrno();
        return nullptr;
    }
    // Descriptor 0 would read as the null handle.
    if (descriptor == 0) {
        const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
        close(descriptor);
        if (moved < 0) {
            FailFromErrno();
            return nullptr;
        }
        descriptor = moved;
    }
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid()) {
        close(descriptor);
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // The umask may have left the owner unable to open it again.
    if ((info.st_mode & 0777) != 0600)
        fchmod(descriptor, 0600);
    bool taken = flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    if (!taken && errno != EWOULDBLOCK) {
        FailFromErrno();
        close(descriptor);
        return nullptr;
    }
    // Nobody held it: it is new in Windows' terms, and ours if asked for.
    const bool isNew = taken;
    if (taken && !bInitialOwner) {
        flock(descriptor, LOCK_UN);
        taken = false;
    }
    {
        platform::MutexTable& table = platform::TheTable();
        const std::lock_guard lock(table.guard);
        table.mutexes.push_back(platform::NamedMutex {descriptor, taken});
    }
    SetLastError(isNew ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(descriptor));
}

BOOL ReleaseMutex(HANDLE hMutex)
{
    platform::MutexTable& table = platform::TheTable();
    const std::lock_guard lock(table.guard);
    platform::NamedMutex* mutex = platform::Find(table, hMutex);
    if (!mutex || !mutex->owned) {
        SetLastError(mutex ? platform::ERROR_NOT_OWNER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    flock(mutex->descriptor, LOCK_UN);
    mutex->owned = false;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    platform::MutexTable& table = platform::TheTable();
    const DWORD start = GetTickCount();
    for (;;) {
        {
            const std::lock_guard lock(table.guard);
            platform::NamedMutex* mutex = platform::Find(table, hHandle);
            if (!mutex) {
                SetLastError(ERROR_INVALID_HANDLE);
                return WAIT_FAILED;
            }
            if (mutex->owned || flock(mutex->descriptor, LOCK_EX | LOCK_NB) == 0) {
                mutex->owned = true;
                return WAIT_OBJECT_0;
            }
            if (errno != EWOULDBLOCK) {
                FailFromErrno();
                return WAIT_FAILED;
            }
        }
        if (dwMilliseconds != INFINITE && GetTickCount() - start >= dwMilliseconds)
            return WAIT_TIMEOUT;
        Sleep(platform::kRetryMilliseconds);
    }
}

void Sleep(DWORD dwMilliseconds)
{
    timespec rest {static_cast<time_t>(dwMilliseconds / 1000), static_cast<long>(dwMilliseconds % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {}
}
