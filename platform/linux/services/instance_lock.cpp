// Named mutexes as lock files: each name is a file in the user's private
// folder, owned while this process holds flock() on it.  The kernel lets go
// of the lock when the process ends, however it ends, so a lock is never
// left behind by a dead program.
#include "platform/linux/services/instance_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "platform/common/shown_names.h"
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

// Why `path` is not a folder of ours, not a link, that no one else may
// read, write or enter (`othersMay` the rights others may have); empty
// when it is one.
std::string WhyNotOurs(const std::string& path, uid_t user, mode_t othersMay = 0)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return std::strerror(errno);
    if (S_ISLNK(info.st_mode))
        return "it is a symbolic link";
    if (!S_ISDIR(info.st_mode))
        return "it is not a folder";
    if (info.st_uid != user)
        return "it belongs to user " + std::to_string(info.st_uid);
    if ((info.st_mode & (S_IRWXG | S_IRWXO) & ~othersMay) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return std::string("others may ") + ((othersMay & S_IRWXO) ? "write" : "enter") + " it (mode " + mode + ")";
    }
    return {};
}

// Makes `path` a private folder when nothing has its name; why it is not
// one, or empty.
std::string MakePrivate(const std::string& path, uid_t user, mode_t othersMay = 0)
{
    if (mkdir(path.c_str(), 0700) == 0) {
        // The umask may have taken the owner's own rights away.
        chmod(path.c_str(), 0700);
    } else if (errno != EEXIST) {
        return std::strerror(errno);
    }
    return WhyNotOurs(path, user, othersMay);
}

// The user's cache folder with odelix inside it, each checked; else empty,
// with what stood in the way added to `passedOver`.
std::string CacheFolder(uid_t user, std::vector<std::string>& passedOver)
{
    // Folders under it are the user's to let others read.
    constexpr mode_t kReadable = S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH;
    std::string base;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') {
        base = cache;
    } else {
        const char* home = std::getenv("HOME");
        const passwd* account = (home && home[0] == '/') ? nullptr : getpwuid(user);
        const std::string homeFolder = home && home[0] == '/' ? home : account ? account->pw_dir : "";
        // The home folder may be a link the system made; it must be ours.
        struct stat info {};
        if (homeFolder.empty() || stat(homeFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != user || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            passedOver.push_back("the home folder " + TerminalName(homeFolder) + " is not one of this user's own");
            return {};
        }
        base = homeFolder + "/.cache";
    }
    for (const std::string& folder : {base, base + "/odelix"}) {
        const std::string why = MakePrivate(folder, user, folder == base ? kReadable : 0);
        if (!why.empty()) {
            passedOver.push_back(TerminalName(folder) + ": " + why);
            return {};
        }
    }
    return base + "/odelix";
}

// One line on standard error on what was passed over and why, once for
// each such line.
void SayPassedOver(const std::vector<std::string>& passedOver, const std::string& used)
{
    if (passedOver.empty())
        return;
    std::string line = "odelix: for the single window, not using ";
    for (std::size_t i = 0; i < passedOver.size(); ++i)
        line += (i ? "; nor " : "") + passedOver[i];
    line += used.empty() ? "; each start opens a window of its own\n" : "; using " + TerminalName(used) + " instead\n";
    static std::mutex guard;
    static std::string said;
    const std::lock_guard lock(guard);
    if (line != said) {
        std::fputs(line.c_str(), stderr);
        said = line;
    }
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
    std::vector<std::string> passedOver;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] != '\0') {
        const std::string why = runtime[0] == '/' ? WhyNotOurs(runtime, user) : "it is not an absolute name";
        if (why.empty())
            return runtime;
        passedOver.push_back("$XDG_RUNTIME_DIR " + TerminalName(runtime) + ": " + why);
    }
    // Another user may have made this name first, as anything: it is never
    // used then, nor changed.
    const std::string folder = "/tmp/odelix-" + std::to_string(user);
    std::string why = MakePrivate(folder, user);
    if (why.empty()) {
        SayPassedOver(passedOver, folder);
        return folder;
    }
    passedOver.push_back(folder + ": " + why);
    const std::string cache = CacheFolder(user, passedOver);
    SayPassedOver(passedOver, cache);
    if (cache.empty())
        SetLastError(ERROR_ACCESS_DENIED);
    return cache;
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
