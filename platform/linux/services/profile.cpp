// The user's profile (WIN.INI) kept as a text file in the user's
// configuration folder, read afresh on every call and replaced whole on
// every change.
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
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/api/win_api.h"
#include "platform/common/ascii_case.h"
#include "platform/linux/services/last_error.h"

namespace {

// ---- the file's text as lines ----

struct Line {
    std::string text;        // without its ending
    std::string_view ending; // "\n", "\r\n", or "" for a last line without one
};

struct Profile {
    std::vector<Line> lines;
    std::string_view ending = "\n"; // for lines this program adds
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

Profile ParseProfile(const std::string& contents)
{
    Profile profile;
    bool styleKnown = false;
    std::size_t start = 0;
    while (start < contents.size()) {
        const std::size_t newline = contents.find('\n', start);
        Line line;
        if (newline == std::string::npos) {
            line.text = contents.substr(start);
            start = contents.size();
            // A carriage return that ends the file ends its last line.
            if (!line.text.empty() && line.text.back() == '\r') {
                line.text.pop_back();
                line.ending = "\r";
            }
        } else {
            std::size_t end = newline;
            line.ending = "\n";
            if (end > start && contents[end - 1] == '\r') {
                --end;
                line.ending = "\r\n";
            }
            line.text = contents.substr(start, end - start);
            start = newline + 1;
            if (!styleKnown) {
                profile.ending = line.ending;
                styleKnown = true;
            }
        }
        profile.lines.push_back(std::move(line));
    }
    return profile;
}

std::string ProfileText(const Profile& profile)
{
    std::string text;
    for (const Line& line : profile.lines) {
        text += line.text;
        text += line.ending;
    }
    return text;
}

// The name of a "[Section]" line.
std::optional<std::string_view> SectionName(std::string_view text)
{
    text = Trimmed(text);
    if (text.empty() || text.front() != '[')
        return std::nullopt;
    text.remove_prefix(1);
    const std::size_t close = text.find(']');
    if (close != std::string_view::npos)
        text = text.substr(0, close);
    return Trimmed(text);
}

struct Entry {
    std::string_view key;
    std::string_view value;
};

// The key and value of a "key=value" line; comments, headers and lines
// without '=' are no entries.
std::optional<Entry> EntryOf(std::string_view text)
{
    const std::string_view trimmed = Trimmed(text);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[')
        return std::nullopt;
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return Entry {Trimmed(trimmed.substr(0, equals)), Trimmed(trimmed.substr(equals + 1))};
}

std::string_view Unquoted(std::string_view value)
{
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

// The lines of one section: its header and the lines up to the next header.
struct SectionRange {
    std::size_t header;
    std::size_t end;
};

std::size_t NextHeader(const Profile& profile, std::size_t from)
{
    while (from < profile.lines.size() && !SectionName(profile.lines[from].text))
        ++from;
    return from;
}

std::optional<SectionRange> FindSection(const Profile& profile, std::string_view name, std::size_t from = 0)
{
    for (std::size_t i = NextHeader(profile, from); i < profile.lines.size(); i = NextHeader(profile, i + 1)) {
        if (SameName(*SectionName(profile.lines[i].text), name))
            return SectionRange {i, NextHeader(profile, i + 1)};
    }
    return std::nullopt;
}

std::optional<std::size_t> FindKey(const Profile& profile, SectionRange section, std::string_view key)
{
    for (std::size_t i = section.header + 1; i < section.end; ++i) {
        const auto entry = EntryOf(profile.lines[i].text);
        if (entry && SameName(entry->key, key))
            return i;
    }
    return std::nullopt;
}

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

class UniqueFd {
public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    // Keeps errno, which still tells why the caller gave up.
    ~UniqueFd()
    {
        const int error = errno;
        if (fd_ >= 0)
            close(fd_);
        errno = error;
    }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    bool Close()
    {
        const int fd = std::exchange(fd_, -1);
        return close(fd) == 0 || errno == EINTR;
    }

private:
    int fd_;
};

struct FileContents {
    bool exists = false;
    mode_t mode = 0600;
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
    char buffer[8192];
    for (;;) {
        const ssize_t count = read(file.Get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (count == 0)
            break;
        contents.bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return contents;
}

// The profile's text for reading; a profile that is missing or cannot be
// read reads as empty.
Profile ReadProfile()
{
    const auto path = ProfilePath();
    if (!path)
        return {};
    const auto contents = ReadWhole(*path);
    if (!contents)
        return {};
    return ParseProfile(contents->bytes);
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

// ---- changes ----

bool IsBlankLine(const Line& line)
{
    return Trimmed(line.text).empty();
}

// A line that lines are added after needs a whole line ending first.
void EndLine(Line& line, std::string_view ending)
{
    if (line.ending.empty())
        line.ending = ending;
    else if (line.ending == "\r")
        line.ending = "\r\n";
}

void EndLastLine(Profile& profile)
{
    if (!profile.lines.empty())
        EndLine(profile.lines.back(), profile.ending);
}

void RemoveSection(Profile& profile, SectionRange section)
{
    std::size_t begin = section.header;
    // A section that was last takes the blank lines that set it off along.
    if (section.end == profile.lines.size()) {
        while (begin > 0 && IsBlankLine(profile.lines[begin - 1]))
            --begin;
    }
    profile.lines.erase(profile.lines.begin() + begin, profile.lines.begin() + section.end);
}

// Applies one WriteProfileString change; false when nothing changed.
bool Change(Profile& profile, std::string_view section, LPCSTR key, LPCSTR value)
{
    if (key == nullptr) {
        bool changed = false;
        while (const auto found = FindSection(profile, section)) {
            RemoveSection(profile, *found);
            changed = true;
        }
        return changed;
    }

    const auto found = FindSection(profile, section);
    if (value == nullptr) {
        if (!found)
            return false;
        bool changed = false;
        SectionRange range = *found;
        while (const auto line = FindKey(profile, range, key)) {
            profile.lines.erase(profile.lines.begin() + *line);
            --range.end;
            changed = true;
        }
        return changed;
    }

    if (!found) {
        EndLastLine(profile);
        if (!profile.lines.empty() && !IsBlankLine(profile.lines.back()))
            profile.lines.push_back({"", profile.ending});
        std::string header = "[";
        header.append(section);
        header += ']';
        profile.lines.push_back({std::move(header), profile.ending});
        profile.lines.push_back({std::string(key) + "=" + value, profile.ending});
        return true;
    }

    if (const auto line = FindKey(profile, *found, key)) {
        Line& existing = profile.lines[*line];
        std::string text = std::string(EntryOf(existing.text)->key) + "=" + value;
        if (text == existing.text)
            return false;
        existing.text = std::move(text);
        return true;
    }

    std::size_t after = found->end;
    while (after > found->header + 1 && IsBlankLine(profile.lines[after - 1]))
        --after;
    EndLine(profile.lines[after - 1], profile.ending);
    profile.lines.insert(profile.lines.begin() + after, {std::string(key) + "=" + value, profile.ending});
    return true;
}

bool HasLineBreak(LPCSTR text)
{
    return text != nullptr && std::strpbrk(text, "\r\n") != nullptr;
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

void AddDistinct(std::vector<std::string_view>& names, std::string_view name)
{
    for (std::string_view known : names) {
        if (SameName(known, name))
            return;
    }
    names.push_back(name);
}

std::optional<std::string> ProfileValue(const Profile& profile, LPCSTR section, LPCSTR key)
{
    const auto found = FindSection(profile, section);
    if (!found)
        return std::nullopt;
    const auto line = FindKey(profile, *found, key);
    if (!line)
        return std::nullopt;
    return std::string(Unquoted(EntryOf(profile.lines[*line].text)->value));
}

} // namespace

UINT GetProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault)
{
    if (lpAppName == nullptr || lpKeyName == nullptr)
        return static_cast<UINT>(nDefault);
    const auto value = ProfileValue(ReadProfile(), lpAppName, lpKeyName);
    if (!value)
        return static_cast<UINT>(nDefault);
    std::string_view text = Trimmed(*value);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    UINT result = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        result = result * 10u + static_cast<UINT>(c - '0');
    }
    return negative ? 0u - result : result;
}

DWORD GetProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString, DWORD nSize)
{
    const Profile profile = ReadProfile();
    if (lpAppName == nullptr) {
        std::vector<std::string_view> names;
        for (const Line& line : profile.lines) {
            if (const auto name = SectionName(line.text))
                AddDistinct(names, *name);
        }
        return CopyList(names, lpReturnedString, nSize);
    }
    if (lpKeyName == nullptr) {
        std::vector<std::string_view> keys;
        if (const auto found = FindSection(profile, lpAppName)) {
            for (std::size_t i = found->header + 1; i < found->end; ++i) {
                if (const auto entry = EntryOf(profile.lines[i].text))
                    AddDistinct(keys, entry->key);
            }
        }
        return CopyList(keys, lpReturnedString, nSize);
    }
    const auto value = ProfileValue(profile, lpAppName, lpKeyName);
    return CopyString(value ? std::string_view(*value) : lpDefault ? lpDefault : "", lpReturnedString, nSize);
}

BOOL WriteProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString)
{
    if (lpAppName == nullptr) {
        // All three null asks to flush a cache; nothing is cached here.
        if (lpKeyName == nullptr && lpString == nullptr)
            return TRUE;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A line break would make lines the caller never wrote.
    if (HasLineBreak(lpAppName) || HasLineBreak(lpKeyName) || HasLineBreak(lpString)) {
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

    Profile profile = ParseProfile(contents->bytes);
    // A deletion from a missing profile makes no file.
    if (!Change(profile, lpAppName, lpKeyName, lpString)) {
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }

    const std::string folder = ParentFolder(*target);
    auto staged = ProfileReplacement::Create(folder, contents->mode);
    if (!staged)
        return FailFromErrno();
    if (!staged->Commit(ProfileText(profile), *target))
        return FailFromErrno();
    SyncFolder(folder);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
