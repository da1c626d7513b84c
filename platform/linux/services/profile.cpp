// The user's profile (WIN.INI) kept as a text file in the user's
// configuration folder, replaced whole on every change.  What reads asked
// of it is kept for as long as the file stays as it was, so that a start
// reading its settings key by key reads the file once.
#include "platform/api/win_profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/api/win_api.h"
#include "platform/common/profile_text.h"
#include "platform/linux/services/last_error.h"
#include "platform/linux/services/unique_fd.h"

namespace {

namespace profile = platform::profile;

// ---- where the profile lives ----

std::optional<std::string> ProfilePath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/')
        return std::string(config) + "/odelix/win.ini";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return std::string(home) + "/.config/odelix/win.ini";
    return std::nullopt;
}

std::string ParentFolder(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the folder and any missing parents; errno tells why not.
bool MakeFolders(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    if (errno != ENOENT)
        return false;
    const std::string parent = ParentFolder(path);
    if (parent != path && !MakeFolders(parent))
        return false;
    // Another process may make the folder at the same moment.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    if (stat(path.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

// The file a chain of symbolic links ends at, existing or not, so that a
// linked profile is replaced where it lives and the link stays.
std::optional<std::string> ResolvedPath(std::string path)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT)
                return path;
            return std::nullopt;
        }
        if (!S_ISLNK(info.st_mode))
            return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            return std::nullopt;
        target.resize(static_cast<std::size_t>(length));
        path = target.front() == '/' ? target : ParentFolder(path) + "/" + target;
    }
    errno = ELOOP;
    return std::nullopt;
}

// ---- reading and writing the file ----

using platform::UniqueFd;

// What tells one state of a file from another: a replacement is another
// inode, and every change in place moves the change time, which no program
// can set.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};
    timespec changed {};
};

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool operator==(const FileIdentity& a, const FileIdentity& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && SameTime(a.modified, b.modified) &&
        SameTime(a.changed, b.changed);
}

FileIdentity IdentityOf(const struct stat& info)
{
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

struct FileContents {
    bool exists = false;
    mode_t mode = 0600;
    FileIdentity identity;
    std::string bytes;
};

// The file's bytes, nothing when it is missing; errno tells why on failure.
std::optional<FileContents> ReadWhole(const std::string& path)
{
    FileContents contents;
    // Without blocking, so that a FIFO under the profile's name cannot hang.
    UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.Valid()) {
        if (errno == ENOENT)
            return contents;
        return std::nullopt;
    }
    struct stat info {};
    if (fstat(file.Get(), &info) != 0)
        return std::nullopt;
    if (!S_ISREG(info.st_mode)) {
        errno = EACCES;
        return std::nullopt;
    }
    contents.exists = true;
    contents.mode = info.st_mode & 07777;
    contents.identity = IdentityOf(info);
    // In one piece of the size the file has, and on while it grows.
    std::size_t filled = 0;
    contents.bytes.resize(std::max<std::size_t>(static_cast<std::size_t>(info.st_size) + 1, 4096));
    for (;;) {
        if (filled == contents.bytes.size())
            contents.bytes.resize(contents.bytes.size() * 2);
        const ssize_t count = read(file.Get(), contents.bytes.data() + filled, contents.bytes.size() - filled);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (count == 0)
            break;
        filled += static_cast<std::size_t>(count);
    }
    contents.bytes.resize(filled);
    return contents;
}

// ---- what reads asked, kept while the file stays as it was

// The coarsest file times of the file systems a home may be on (FAT's two
// seconds).  A change within that much of a read may leave the file's
// identity as the read saw it, so only what was read from a file changed
// longer ago than that is kept.
constexpr time_t kTimeGrain = 2;

timespec Now()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

bool SettledBefore(const FileIdentity& identity, const timespec& moment)
{
    const timespec& changed = identity.changed;
    return changed.tv_sec + kTimeGrain < moment.tv_sec ||
        (changed.tv_sec + kTimeGrain == moment.tv_sec && changed.tv_nsec < moment.tv_nsec);
}

using Entries = std::vector<profile::Entry>;

struct AskedSection {
    std::string name;
    std::optional<Entries> entries; // nothing: no such section
};

struct ProfileCache {
    std::string path;
    FileIdentity identity;
    std::optional<std::vector<std::string>> sectionNames;
    std::vector<AskedSection> sections;
};

class CachedProfile {
public:
    // The entries of a section of the profile; none when it has no such
    // section or cannot be read.
    std::optional<Entries> Section(std::string_view name)
    {
        return Ask<std::optional<Entries>>(
            [name](const ProfileCache& cache) -> std::optional<std::optional<Entries>> {
                for (const AskedSection& section : cache.sections) {
                    if (profile::SameName(section.name, name))
                        return std::optional<std::optional<Entries>>(std::in_place, section.entries);
                }
                return std::nullopt;
            },
            [name](ProfileCache& cache, std::string_view contents) {
                auto entries = profile::SectionEntries(contents, name);
                cache.sections.push_back({std::string(name), entries});
                return entries;
            });
    }

    std::vector<std::string> SectionNames()
    {
        return Ask<std::vector<std::string>>([](const ProfileCache& cache) { return cache.sectionNames; },
                                             [](ProfileCache& cache, std::string_view contents) {
                                                 cache.sectionNames = profile::SectionNames(contents);
                                                 return *cache.sectionNames;
                                             });
    }

    void Forget()
    {
        const std::lock_guard lock(mutex_);
        cache_.reset();
    }

private:
    // What known gives from the kept answers of an unchanged file, else
    // what learn makes of the file's bytes, kept for the next call.
    template <typename Answer, typename Known, typename Learn> Answer Ask(Known known, Learn learn)
    {
        const auto path = ProfilePath();
        if (!path)
            return {};
        const timespec start = Now();
        const std::lock_guard lock(mutex_);
        struct stat info {};
        if (cache_ && cache_->path == *path && stat(path->c_str(), &info) == 0 &&
            cache_->identity == IdentityOf(info)) {
            if (auto answer = known(*cache_))
                return std::move(*answer);
        } else {
            cache_.reset();
        }
        const auto contents = ReadWhole(*path);
        if (!contents || !contents->exists)
            return {};
        if (!cache_ || !(cache_->identity == contents->identity))
            cache_ = ProfileCache {*path, contents->identity, std::nullopt, {}};
        Answer answer = learn(*cache_, contents->bytes);
        if (!SettledBefore(contents->identity, start))
            cache_.reset();
        return answer;
    }

    std::mutex mutex_;
    std::optional<ProfileCache> cache_;
};

CachedProfile& TheProfile()
{
    static CachedProfile profile;
    return profile;
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t count = write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

// A new file beside the profile, removed again unless it was put in the
// profile's place.
class ProfileReplacement {
public:
    ProfileReplacement(const ProfileReplacement&) = delete;
    ProfileReplacement& operator=(const ProfileReplacement&) = delete;
    ~ProfileReplacement()
    {
        if (!path_.empty())
            unlink(path_.c_str());
    }

    static std::optional<ProfileReplacement> Create(const std::string& folder, mode_t mode)
    {
        static std::atomic<unsigned> counter {0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string path =
                folder + "/.win.ini." + std::to_string(getpid()) + "." + std::to_string(counter.fetch_add(1)) + ".tmp";
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0)
                return ProfileReplacement(fd, std::move(path), mode);
            if (errno != EEXIST)
                return std::nullopt;
        }
        return std::nullopt;
    }

    ProfileReplacement(ProfileReplacement&& other) noexcept
        : fd_(std::move(other.fd_)), path_(std::exchange(other.path_, {})), mode_(other.mode_)
    {
    }

    // Writes the bytes and puts the file in place of target.
    bool Commit(std::string_view bytes, const std::string& target)
    {
        if (fchmod(fd_.Get(), mode_) != 0 || !WriteAll(fd_.Get(), bytes) || fsync(fd_.Get()) != 0 || !fd_.Close())
            return false;
        if (rename(path_.c_str(), target.c_str()) != 0)
            return false;
        path_.clear();
        return true;
    }

private:
    ProfileReplacement(int fd, std::string path, mode_t mode) : fd_(fd), path_(std::move(path)), mode_(mode) {}

    UniqueFd fd_;
    std::string path_;
    mode_t mode_;
};

// Makes the rename itself durable; a folder whose file system cannot sync
// it still holds the new profile, so that is no failure.
void SyncFolder(const std::string& folder)
{
    UniqueFd handle(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.Valid())
        fsync(handle.Get());
}

// ---- answers into the caller's buffer ----

DWORD CopyString(std::string_view text, LPSTR buffer, DWORD size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    const std::size_t count = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<DWORD>(count);
}

// Names one after another, each ended by a NUL, with one more NUL after the
// last; a list cut short still ends in two NULs and counts size - 2.
DWORD CopyList(const std::vector<std::string_view>& names, LPSTR buffer, DWORD size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    std::string list;
    for (std::string_view name : names) {
        list += name;
        list += '\0';
    }
    if (list.size() + 1 <= size) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        return static_cast<DWORD>(list.size());
    }
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

} // namespace

UINT GetProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault)
{
    if (lpAppName == nullptr || lpKeyName == nullptr)
        return static_cast<UINT>(nDefault);
    const auto entries = TheProfile().Section(lpAppName);
    const auto value = entries ? profile::Value(*entries, lpKeyName) : std::nullopt;
    return value ? profile::LeadingInteger(*value) : static_cast<UINT>(nDefault);
}

DWORD GetProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString, DWORD nSize)
{
    if (lpAppName == nullptr) {
        const std::vector<std::string> names = TheProfile().SectionNames();
        return CopyList(std::vector<std::string_view>(names.begin(), names.end()), lpReturnedString, nSize);
    }
    const auto entries = TheProfile().Section(lpAppName);
    if (lpKeyName == nullptr)
        return CopyList(entries ? profile::KeyNames(*entries) : std::vector<std::string_view>(), lpReturnedString,
                        nSize);
    const auto value = entries ? profile::Value(*entries, lpKeyName) : std::nullopt;
    return CopyString(value ? *value : lpDefault ? lpDefault : "", lpReturnedString, nSize);
}

BOOL WriteProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString)
{
    if (lpAppName == nullptr) {
        // All three null asks to flush the cache.
        if (lpKeyName == nullptr && lpString == nullptr) {
            TheProfile().Forget();
            return TRUE;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (profile::HasLineBreak(lpAppName) || profile::HasLineBreak(lpKeyName) || profile::HasLineBreak(lpString)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }

    const auto path = ProfilePath();
    if (!path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (!MakeFolders(ParentFolder(*path)))
        return FailFromErrno();
    const auto target = ResolvedPath(*path);
    if (!target)
        return FailFromErrno();
    const auto contents = ReadWhole(*target);
    if (!contents)
        return FailFromErrno();

    profile::Text text = profile::Parse(contents->bytes);
    // A deletion from a missing profile makes no file.
    if (!profile::Change(text, lpAppName, lpKeyName, lpString)) {
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }

    const std::string folder = ParentFolder(*target);
    auto staged = ProfileReplacement::Create(folder, contents->mode);
    if (!staged)
        return FailFromErrno();
    if (!staged->Commit(profile::Serialized(text), *target))
        return FailFromErrno();
    SyncFolder(folder);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
