#include "midi/staged_file.h"

#include <string_view>

#include "platform/common/file_names.h"

namespace {

constexpr int kNameAttempts = 1000;
constexpr std::string_view kNamePrefix = ".odelix-";
constexpr std::string_view kNameSuffix = ".tmp";

// Closes a folder search when it goes out of scope.
class FolderSearch {
public:
    FolderSearch(const std::string& pattern, WIN32_FIND_DATA& entry) : handle_(FindFirstFile(pattern.c_str(), &entry))
    {
    }
    FolderSearch(const FolderSearch&) = delete;
    FolderSearch& operator=(const FolderSearch&) = delete;
    ~FolderSearch()
    {
        if (Found())
            FindClose(handle_);
    }

    bool Found() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool Next(WIN32_FIND_DATA& entry) { return FindNextFile(handle_, &entry) != FALSE; }

private:
    HANDLE handle_;
};

// The number that digits spell, with no leading zero; 0 when they spell
// none or one too large.
DWORD NumberOf(std::string_view digits)
{
    constexpr DWORD kLargest = 0xFFFFFFFF;
    if (digits.empty() || digits.front() == '0')
        return 0;
    DWORD value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        const auto digit = static_cast<DWORD>(c - '0');
        if (value > (kLargest - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

// A process that is known to have ended, or whose id names none; a process
// that cannot be looked into (someone else's) runs.
bool HasEnded(DWORD processId)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD exitCode = STILL_ACTIVE;
    const bool ended = GetExitCodeProcess(process, &exitCode) && exitCode != STILL_ACTIVE;
    CloseHandle(process);
    return ended;
}

} // namespace

std::string FolderOf(const std::string& path)
{
    auto separator = LastSeparator(path);
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

DWORD StagingFileOwner(const std::string& name)
{
    std::string_view rest(name);
    if (!rest.starts_with(kNamePrefix) || !rest.ends_with(kNameSuffix))
        return 0;
    rest = rest.substr(kNamePrefix.size(), rest.size() - kNamePrefix.size() - kNameSuffix.size());
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos)
        return 0;
    const std::string_view attempt = rest.substr(dash + 1);
    if (attempt != "0" && NumberOf(attempt) == 0)
        return 0;
    return NumberOf(rest.substr(0, dash));
}

void RemoveAbandonedStagingFiles(const std::string& folder)
{
    WIN32_FIND_DATA entry {};
    FolderSearch search(folder + std::string(kNamePrefix) + "*" + std::string(kNameSuffix), entry);
    if (!search.Found())
        return;
    do {
        const std::string name = entry.cFileName;
        const DWORD owner = StagingFileOwner(name);
        if (owner != 0 && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && HasEnded(owner))
            DeleteFile((folder + name).c_str());
    } while (search.Next(entry));
}

namespace {

std::string StagingName(const std::string& folder, int attempt)
{
    // The process's id is asked once: it is the same for every file.
    static const std::string id = std::to_string(GetCurrentProcessId());
    return folder + std::string(kNamePrefix) + id + "-" + std::to_string(attempt) + std::string(kNameSuffix);
}

} // namespace

bool StagedFile::Create(HANDLE like)
{
    const std::string folder = FolderOf(destination_);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = StagingName(folder, attempt);
        HANDLE file = CreateStagingFile(name.c_str(), FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, like);
        if (file != INVALID_HANDLE_VALUE) {
            file_ = UniqueHandle(file);
            temporary_ = std::move(name);
            attempt_ = attempt;
            return true;
        }
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return false;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return false;
}

bool StagedFile::Commit(HANDLE source)
{
    for (;;) {
        const HANDLE file = file_.Release();
        if (CommitStagingFile(file, temporary_.c_str(), destination_.c_str(), STAGING_FLUSH_BEFORE_REPLACING, source)) {
            temporary_.clear();
            return true;
        }
        const DWORD error = GetLastError();
        // An unnamed file finds its staging name taken only here, and is
        // still open: it takes the next free one.
        if (error == ERROR_FILE_EXISTS) {
            file_ = UniqueHandle(file);
            if (++attempt_ < kNameAttempts) {
                temporary_ = StagingName(FolderOf(destination_), attempt_);
                continue;
            }
        }
        Discard();
        SetLastError(error);
        return false;
    }
}

void StagedFile::Discard()
{
    // A file that never had its name is gone with its handle; the name may
    // then be another's.
    bool named = !temporary_.empty();
    if (named && file_.Valid()) {
        BY_HANDLE_FILE_INFORMATION info {};
        named = !GetFileInformationByHandle(file_.Get(), &info) || info.nNumberOfLinks > 0;
    }
    file_.Close();
    if (named)
        DeleteFile(temporary_.c_str());
    temporary_.clear();
}
