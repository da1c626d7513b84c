// Loaded with LD_PRELOAD: records each open, fsync, fdatasync, close, link
// and rename of the process, one line each, in the file that ODELIX_IO_TRACE
// names.  Files are named by their inode, which a file keeps from its
// creation through every name it gets, so that the order of the calls on
// one file can be read from the record:
//
//   open INODE NAME     a file opened by the name NAME (other descriptors
//                       are left out)
//   sync INODE          fsync or fdatasync of an open file
//   close INODE         a file closed (other descriptors are left out)
//   link INODE TO       an open file, or a named one, given the name TO
//   rename INODE TO     the file moved to the name TO
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int TraceFile()
{
    static std::atomic<int> trace {-2};
    int fd = trace.load();
    if (fd == -2) {
        const char* path = std::getenv("ODELIX_IO_TRACE");
        // Not through open, which records.
        fd = path == nullptr
            ? -1
            : static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
        int expected = -2;
        if (!trace.compare_exchange_strong(expected, fd)) {
            if (fd >= 0)
                syscall(SYS_close, fd);
            fd = expected;
        }
    }
    return fd;
}

// One line, written at once, so that the lines of threads do not mix.
void Record(const std::string& line)
{
    const int fd = TraceFile();
    if (fd < 0)
        return;
    const int saved = errno;
    const std::string text = line + "\n";
    static_cast<void>(write(fd, text.data(), text.size()));
    errno = saved;
}

std::string InodeOf(int fd)
{
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return std::to_string(info.st_ino);
}

std::string InodeAt(int folder, const char* path, int flags)
{
    struct stat info {};
    if (fstatat(folder, path, &info, flags) != 0)
        return "?";
    return std::to_string(info.st_ino);
}

// The absolute form of a name as the call gave it, in the working folder or
// in the folder a descriptor is open on.
std::string NameAt(int folder, const char* path)
{
    if (path[0] == '/')
        return path;
    char here[4096];
    if (folder != AT_FDCWD) {
        const std::string link = "/proc/self/fd/" + std::to_string(folder);
        const ssize_t length = readlink(link.c_str(), here, sizeof here - 1);
        return length < 0 ? std::string(path) : std::string(here, static_cast<std::size_t>(length)) + "/" + path;
    }
    return getcwd(here, sizeof here) != nullptr ? std::string(here) + "/" + path : std::string(path);
}

template <typename Function> Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// A mode comes with the flags that create a file.
bool TakesMode(int flags)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

int RecordOpen(int fd, int folder, const char* path)
{
    if (fd >= 0) {
        const int saved = errno;
        const std::string inode = InodeOf(fd);
        if (!inode.empty())
            Record("open " + inode + " " + NameAt(folder, path));
        errno = saved;
    }
    return fd;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    static const auto next = Next<int (*)(const char*, int, ...)>("open");
    mode_t mode = 0;
    if (TakesMode(flags)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, unsigned));
        va_end(arguments);
    }
    return RecordOpen(next(path, flags, mode), AT_FDCWD, path);
}

int openat(int folder, const char* path, int flags, ...)
{
    static const auto next = Next<int (*)(int, const char*, int, ...)>("openat");
    mode_t mode = 0;
    if (TakesMode(flags)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, unsigned));
        va_end(arguments);
    }
    return RecordOpen(next(folder, path, flags, mode), folder, path);
}

int fsync(int fd)
{
    static const auto next = Next<int (*)(int)>("fsync");
    const int result = next(fd);
    if (result == 0 && !InodeOf(fd).empty())
        Record("sync " + InodeOf(fd));
    return result;
}

int fdatasync(int fd)
{
    static const auto next = Next<int (*)(int)>("fdatasync");
    const int result = next(fd);
    if (result == 0 && !InodeOf(fd).empty())
        Record("sync " + InodeOf(fd));
    return result;
}

int close(int fd)
{
    static const auto next = Next<int (*)(int)>("close");
    const std::string inode = InodeOf(fd);
    const int result = next(fd);
    if (!inode.empty())
        Record("close " + inode);
    return result;
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    static const auto next = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
    const std::string inode = (flags & AT_EMPTY_PATH) != 0 && from[0] == '\0'
        ? InodeOf(fromFolder)
        : InodeAt(fromFolder, from, (flags & AT_SYMLINK_FOLLOW) != 0 ? 0 : AT_SYMLINK_NOFOLLOW);
    const int result = next(fromFolder, from, toFolder, to, flags);
    if (result == 0)
        Record("link " + inode + " " + NameAt(toFolder, to));
    return result;
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    const std::string inode = InodeAt(fromFolder, from, AT_SYMLINK_NOFOLLOW);
    const int result = next(fromFolder, from, toFolder, to);
    if (result == 0)
        Record("rename " + inode + " " + NameAt(toFolder, to));
    return result;
}

int rename(const char* from, const char* to)
{
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    const std::string inode = InodeAt(AT_FDCWD, from, AT_SYMLINK_NOFOLLOW);
    const int result = next(from, to);
    if (result == 0)
        Record("rename " + inode + " " + NameAt(AT_FDCWD, to));
    return result;
}

} // extern "C"
