// Loaded with LD_PRELOAD: makes chosen file calls of the process fail, as a
// failing disk, a full one or a file system without some feature would.
// ODELIX_FAULTS names the faults, separated by ';', each as
//
//   CALL ERRNO N [PATH]
//
// and the N-th call of that kind (counted from 1) whose file's path contains
// PATH fails with ERRNO (a name such as EIO, or a number), once; with N 0,
// every such call does.  Instead of an error, "hang" makes the call never
// return, as one on a file system that stopped answering (it blocks until
// the process ends), "delay:MS" makes it wait MS milliseconds and then
// go ahead as usual, as on a slow network share, and "short" makes a read
// bring half the bytes asked for (at least one), as a network or FUSE file
// system may.  The kinds:
//
//   open     open, openat (not with O_TMPFILE)    read    read, pread
//   tmpfile  an open with O_TMPFILE (its folder)  write   write, pwrite
//   mkdir    mkdir, mkdirat                       fsync   fsync, fdatasync
//   link     link, linkat (either name)           rename  rename, renameat
//   unlink   unlink, unlinkat                     close   close
//   fstat    fstat                                chmod   fchmod
//
// Paths are absolute: a relative name is taken from the working folder, a
// descriptor's path is what /proc/self/fd tells.  A failed call does
// nothing, as the system's own failures do, except close, which frees the
// descriptor all the same, as Linux does.  ODELIX_FAULT_LOG, when set, names
// a file that gets the line "CALL PATH" for each fault as it strikes (each
// delay too).
// Threads may make the calls at once.  Linked into a test program instead,
// the shim is armed by the test (tests/support/fault_shim.h).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/fault_shim.h"

namespace {

enum class Call { Open, Tmpfile, Read, Write, Mkdir, Fsync, Link, Rename, Unlink, Close, Fstat, Chmod };

constexpr std::array<std::string_view, 12> kCallNames {"open", "tmpfile", "read",   "write", "mkdir", "fsync",
                                                       "link", "rename",  "unlink", "close", "fstat", "chmod"};

// The error words "hang", "delay:MS" and "short".
constexpr int kHang = -1;
constexpr int kDelay = -2;
constexpr int kShort = -3;
constexpr std::string_view kDelayWord = "delay:";

struct ErrorName {
    std::string_view name;
    int error;
};

constexpr ErrorName kErrorNames[] = {
    {"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EACCES", EACCES}, {"EOPNOTSUPP", EOPNOTSUPP}, {"EXDEV", EXDEV},
    {"EINTR", EINTR},   {"ENOENT", ENOENT}, {"EPERM", EPERM},   {"EROFS", EROFS},           {"EDQUOT", EDQUOT},
    {"EFBIG", EFBIG},   {"EINVAL", EINVAL}, {"EEXIST", EEXIST}, {"EBADF", EBADF},           {"EISDIR", EISDIR},
    {"EMFILE", EMFILE}, {"ENOSYS", ENOSYS},
};

struct Fault {
    Call call;
    int error;
    unsigned delayMilliseconds;
    // 0: every call.
    unsigned nth;
    std::string path;
    unsigned seen = 0;
    bool struck = false;
};

template <typename Function> Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Set while the shim does its own work, whose calls pass untouched.
thread_local bool inShim = false;
// Set when the read about to be made is to come short.
thread_local bool cutShort = false;

int ErrorOf(const std::string& word)
{
    if (word == "hang")
        return kHang;
    if (word == "short")
        return kShort;
    if (word.starts_with(kDelayWord))
        return kDelay;
    for (const auto& known : kErrorNames) {
        if (word == known.name)
            return known.error;
    }
    return std::atoi(word.c_str());
}

bool ParseFault(std::string_view text, Fault& fault)
{
    auto word = [&text]() {
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        const auto end = text.find(' ');
        std::string taken(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end);
        return taken;
    };
    const std::string call = word();
    std::size_t kind = 0;
    while (kind < kCallNames.size() && kCallNames[kind] != call)
        ++kind;
    if (kind == kCallNames.size())
        return false;
    fault.call = static_cast<Call>(kind);
    const std::string error = word();
    fault.error = ErrorOf(error);
    if (fault.error == kDelay)
        fault.delayMilliseconds = static_cast<unsigned>(std::atoi(error.c_str() + kDelayWord.size()));
    const std::string nth = word();
    fault.nth = static_cast<unsigned>(std::atoi(nth.c_str()));
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    fault.path = std::string(text);
    const bool known = fault.error > 0 || fault.error == kHang || (fault.error == kShort && fault.call == Call::Read) ||
        (fault.error == kDelay && fault.delayMilliseconds > 0);
    return known && (fault.nth > 0 || nth == "0");
}

class Plan {
public:
    Plan()
    {
        inShim = true;
        const char* faults = std::getenv("ODELIX_FAULTS");
        Arm(faults != nullptr ? faults : "");
        if (const char* log = std::getenv("ODELIX_FAULT_LOG"))
            log_ = Next<int (*)(const char*, int, ...)>("open")(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        inShim = false;
    }

    void Arm(std::string_view faults)
    {
        std::vector<Fault> armed;
        while (!faults.empty()) {
            const auto end = faults.find(';');
            const std::string_view text = faults.substr(0, end);
            Fault fault {};
            if (ParseFault(text, fault)) {
                armed.push_back(fault);
            } else if (text.find_first_not_of(' ') != std::string_view::npos) {
                std::fprintf(stderr, "fault shim: cannot read the fault \"%.*s\"\n", static_cast<int>(text.size()),
                             text.data());
                std::abort();
            }
            faults.remove_prefix(end == std::string_view::npos ? faults.size() : end + 1);
        }
        const std::lock_guard lock(mutex_);
        faults_ = std::move(armed);
        struck_ = 0;
    }

    bool Wants(Call call)
    {
        const std::lock_guard lock(mutex_);
        for (const Fault& fault : faults_) {
            if (fault.call == call && !fault.struck)
                return true;
        }
        return false;
    }

    // The error this call fails with, 0 when it goes ahead; for kDelay, the
    // wait in delay.
    int Strike(Call call, const std::string& path, unsigned& delay)
    {
        int error = 0;
        {
            const std::lock_guard lock(mutex_);
            for (Fault& fault : faults_) {
                if (fault.call != call || fault.struck || path.find(fault.path) == std::string::npos)
                    continue;
                ++fault.seen;
                if ((fault.nth == 0 || fault.seen == fault.nth) && error == 0) {
                    fault.struck = fault.nth != 0;
                    error = fault.error;
                    delay = fault.delayMilliseconds;
                    ++struck_;
                }
            }
        }
        if (error != 0 && log_ >= 0) {
            const std::string line = std::string(kCallNames[static_cast<std::size_t>(call)]) + " " + path + "\n";
            static const auto write = Next<ssize_t (*)(int, const void*, size_t)>("write");
            static_cast<void>(write(log_, line.data(), line.size()));
        }
        return error;
    }

    unsigned Struck()
    {
        const std::lock_guard lock(mutex_);
        return struck_;
    }

private:
    std::mutex mutex_;
    std::vector<Fault> faults_;
    unsigned struck_ = 0;
    int log_ = -1;
};

Plan& ThePlan()
{
    static Plan plan;
    return plan;
}

std::string WorkingFolder()
{
    char here[4096];
    return getcwd(here, sizeof here) != nullptr ? std::string(here) : std::string();
}

std::string PathOf(int fd)
{
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    return length < 0 ? std::string() : std::string(target, static_cast<std::size_t>(length));
}

std::string PathAt(int folder, const char* path)
{
    if (path == nullptr)
        return {};
    if (path[0] == '\0')
        return PathOf(folder);
    if (path[0] == '/')
        return path;
    return (folder == AT_FDCWD ? WorkingFolder() : PathOf(folder)) + "/" + path;
}

// Whether the call fails, with errno set when it does; pathOf gives the
// paths of its files, asked only when a fault waits for such a call.
template <typename Paths> bool Fails(Call call, Paths pathOf)
{
    if (inShim)
        return false;
    Plan& plan = ThePlan();
    if (!plan.Wants(call))
        return false;
    inShim = true;
    const int saved = errno;
    int error = 0;
    unsigned delay = 0;
    for (const std::string& path : pathOf()) {
        error = plan.Strike(call, path, delay);
        if (error != 0)
            break;
    }
    inShim = false;
    if (error == kHang) {
        for (;;)
            pause();
    }
    if (error == kDelay) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        error = 0;
    }
    if (error == kShort) {
        cutShort = true;
        error = 0;
    }
    errno = error != 0 ? error : saved;
    return error != 0;
}

// The bytes a read asks the system for: half of count when it is to come
// short.
size_t ReadCount(size_t count)
{
    if (!std::exchange(cutShort, false))
        return count;
    return count > 1 ? count / 2 : count;
}

auto FileOf(int fd)
{
    return [fd] { return std::vector<std::string> {PathOf(fd)}; };
}

auto NameAt(int folder, const char* path)
{
    return [folder, path] { return std::vector<std::string> {PathAt(folder, path)}; };
}

auto NamesAt(int fromFolder, const char* from, int toFolder, const char* to)
{
    return [=] { return std::vector<std::string> {PathAt(fromFolder, from), PathAt(toFolder, to)}; };
}

bool TakesMode(int flags)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

Call OpenCall(int flags)
{
    return (flags & O_TMPFILE) == O_TMPFILE ? Call::Tmpfile : Call::Open;
}

// An open's mode argument is there only when its flags create a file.
mode_t ModeOf(int flags, va_list arguments)
{
    return TakesMode(flags) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

using OpenAt = int (*)(int, const char*, int, ...);

int OpenThrough(int folder, const char* path, int flags, mode_t mode)
{
    if (Fails(OpenCall(flags), NameAt(folder, path)))
        return -1;
    static const auto next = Next<OpenAt>("openat");
    return next(folder, path, flags, mode);
}

} // namespace

extern "C" {

void ArmFileFaults(const char* faults)
{
    inShim = true;
    ThePlan().Arm(faults);
    inShim = false;
}

unsigned StruckFileFaults()
{
    return ThePlan().Struck();
}

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return OpenThrough(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return OpenThrough(AT_FDCWD, path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return OpenThrough(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return OpenThrough(folder, path, flags, mode);
}

// The checked forms that _FORTIFY_SOURCE builds call.
int __open_2(const char* path, int flags)
{
    return OpenThrough(AT_FDCWD, path, flags, 0);
}

int __open64_2(const char* path, int flags)
{
    return OpenThrough(AT_FDCWD, path, flags, 0);
}

int __openat_2(int folder, const char* path, int flags)
{
    return OpenThrough(folder, path, flags, 0);
}

int __openat64_2(int folder, const char* path, int flags)
{
    return OpenThrough(folder, path, flags, 0);
}

ssize_t read(int fd, void* buffer, size_t count)
{
    static const auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
    return Fails(Call::Read, FileOf(fd)) ? -1 : next(fd, buffer, ReadCount(count));
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
{
    static const auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    return Fails(Call::Read, FileOf(fd)) ? -1 : next(fd, buffer, ReadCount(count), offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset)
{
    static const auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
    return Fails(Call::Read, FileOf(fd)) ? -1 : next(fd, buffer, ReadCount(count), offset);
}

ssize_t write(int fd, const void* buffer, size_t count)
{
    static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    return Fails(Call::Write, FileOf(fd)) ? -1 : next(fd, buffer, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset)
{
    static const auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return Fails(Call::Write, FileOf(fd)) ? -1 : next(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset)
{
    static const auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    return Fails(Call::Write, FileOf(fd)) ? -1 : next(fd, buffer, count, offset);
}

int mkdir(const char* path, mode_t mode)
{
    static const auto next = Next<int (*)(const char*, mode_t)>("mkdir");
    return Fails(Call::Mkdir, NameAt(AT_FDCWD, path)) ? -1 : next(path, mode);
}

int mkdirat(int folder, const char* path, mode_t mode)
{
    static const auto next = Next<int (*)(int, const char*, mode_t)>("mkdirat");
    return Fails(Call::Mkdir, NameAt(folder, path)) ? -1 : next(folder, path, mode);
}

int fsync(int fd)
{
    static const auto next = Next<int (*)(int)>("fsync");
    return Fails(Call::Fsync, FileOf(fd)) ? -1 : next(fd);
}

int fdatasync(int fd)
{
    static const auto next = Next<int (*)(int)>("fdatasync");
    return Fails(Call::Fsync, FileOf(fd)) ? -1 : next(fd);
}

int link(const char* from, const char* to)
{
    static const auto next = Next<int (*)(const char*, const char*)>("link");
    return Fails(Call::Link, NamesAt(AT_FDCWD, from, AT_FDCWD, to)) ? -1 : next(from, to);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    static const auto next = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return Fails(Call::Link, NamesAt(fromFolder, from, toFolder, to)) ? -1
                                                                      : next(fromFolder, from, toFolder, to, flags);
}

int rename(const char* from, const char* to)
{
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    return Fails(Call::Rename, NamesAt(AT_FDCWD, from, AT_FDCWD, to)) ? -1 : next(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    return Fails(Call::Rename, NamesAt(fromFolder, from, toFolder, to)) ? -1 : next(fromFolder, from, toFolder, to);
}

int unlink(const char* path)
{
    static const auto next = Next<int (*)(const char*)>("unlink");
    return Fails(Call::Unlink, NameAt(AT_FDCWD, path)) ? -1 : next(path);
}

int unlinkat(int folder, const char* path, int flags)
{
    static const auto next = Next<int (*)(int, const char*, int)>("unlinkat");
    return Fails(Call::Unlink, NameAt(folder, path)) ? -1 : next(folder, path, flags);
}

int close(int fd)
{
    static const auto next = Next<int (*)(int)>("close");
    if (!Fails(Call::Close, FileOf(fd)))
        return next(fd);
    const int error = errno;
    next(fd);
    errno = error;
    return -1;
}

int fstat(int fd, struct stat* info)
{
    static const auto next = Next<int (*)(int, struct stat*)>("fstat");
    return Fails(Call::Fstat, FileOf(fd)) ? -1 : next(fd, info);
}

int fchmod(int fd, mode_t mode)
{
    static const auto next = Next<int (*)(int, mode_t)>("fchmod");
    return Fails(Call::Chmod, FileOf(fd)) ? -1 : next(fd, mode);
}

} // extern "C"
