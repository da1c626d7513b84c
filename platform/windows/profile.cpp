// The profile services over WIN.INI, with a fallback of the user's own.
//
// Since Vista an ordinary user cannot write WIN.INI in the Windows folder,
// and a 64-bit program is not redirected to a copy of its own, so the
// settings would be lost without a word.  When a write to WIN.INI fails, the
// same section is written to %APPDATA%\Odelix\win.ini instead.  Once that
// file exists it is read first (a key it lacks comes from WIN.INI) and all
// writes go to it, so that the two never disagree.
//
// WIN.INI is the system's and is written through the system's service.
// The own file is read through the system's service too, but replaced
// whole on every change: its new text goes to a file beside it, which takes
// its place only once all of it is on the disk, so that a full disk or a
// failing write leaves the old settings as they were.  (The system's
// service rewrites a file in place and cuts it where the disk ends.)
#include "platform/windows/profile.h"

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/api/windows/utf8_services.h"
#include "platform/common/profile_text.h"
#include "platform/common/unique_handle.h"
#include "platform/windows/wide_text.h"

namespace platform {

std::wstring PrivateProfilePath()
{
    const DWORD needed = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
    if (needed == 0)
        return {};
    std::wstring folder(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"APPDATA", folder.data(), needed);
    if (length == 0 || length >= needed)
        return {};
    folder.resize(length);
    return folder + L"\\Odelix\\win.ini";
}

} // namespace platform

namespace {

namespace profile = platform::profile;

std::wstring ExistingPrivateProfile()
{
    std::wstring path = platform::PrivateProfilePath();
    if (path.empty())
        return {};
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    return path;
}

// The file's bytes; none when it is missing, nothing when it cannot be read.
std::optional<std::string> ReadWhole(const std::wstring& path)
{
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return std::string();
        return std::nullopt;
    }
    std::string bytes;
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(file.Get(), buffer, sizeof buffer, &count, nullptr)) {
        if (count == 0)
            return bytes;
        bytes.append(buffer, count);
    }
    return std::nullopt;
}

// A new file beside the profile, removed again unless it took the
// profile's place.
class Replacement {
public:
    explicit Replacement(std::wstring target) : target_(std::move(target)) {}
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    // Keeps the last error, which tells why the write failed.
    ~Replacement()
    {
        if (path_.empty())
            return;
        const DWORD error = GetLastError();
        file_.Close();
        DeleteFileW(path_.c_str());
        SetLastError(error);
    }

    // Writes the bytes to the new file, to the disk, and moves it over the
    // profile.
    bool Commit(std::string_view bytes)
    {
        if (!Create())
            return false;
        while (!bytes.empty()) {
            DWORD written = 0;
            if (!WriteFile(file_.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
                return false;
            if (written == 0) {
                SetLastError(ERROR_DISK_FULL);
                return false;
            }
            bytes.remove_prefix(written);
        }
        if (!FlushFileBuffers(file_.Get()) || !file_.Close())
            return false;
        if (!MoveFileExW(path_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return false;
        path_.clear();
        return true;
    }

private:
    bool Create()
    {
        static std::atomic<unsigned> counter {0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::wstring path = target_ + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(counter.fetch_add(1)) + L".new";
            file_ = UniqueHandle(
                CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (file_.Valid()) {
                path_ = std::move(path);
                return true;
            }
            if (GetLastError() != ERROR_FILE_EXISTS)
                return false;
        }
        return false;
    }

    std::wstring target_;
    std::wstring path_;
    UniqueHandle file_;
};

bool WritePrivate(const std::wstring& path, LPCSTR section, LPCSTR key, LPCSTR value)
{
    if (section == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto bytes = ReadWhole(path);
    if (!bytes)
        return FALSE;
    profile::Text text = profile::Parse(*bytes);
    if (!profile::Change(text, section, key, value))
        return TRUE;
    return Replacement(path).Commit(profile::Serialized(text));
}

} // namespace

UINT GetProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault)
{
    const std::wstring path = ExistingPrivateProfile();
    if (!path.empty()) {
        const std::wstring section = platform::Widen(lpAppName);
        const std::wstring key = platform::Widen(lpKeyName);
        // A key is there when two different defaults give the same answer.
        const UINT first = GetPrivateProfileIntW(section.c_str(), key.c_str(), 0, path.c_str());
        const UINT second = GetPrivateProfileIntW(section.c_str(), key.c_str(), 1, path.c_str());
        if (first == second)
            return first;
    }
    return GetProfileIntA(lpAppName, lpKeyName, nDefault);
}

BOOL WriteProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString)
{
    // Refused before WIN.INI too, whose service would write the broken lines.
    if (profile::HasLineBreak(lpAppName) || profile::HasLineBreak(lpKeyName) || profile::HasLineBreak(lpString)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::wstring existing = ExistingPrivateProfile();
    if (!existing.empty())
        return WritePrivate(existing, lpAppName, lpKeyName, lpString);
    if (WriteProfileStringA(lpAppName, lpKeyName, lpString))
        return TRUE;
    const std::wstring path = platform::PrivateProfilePath();
    if (path.empty())
        return FALSE;
    CreateDirectoryW(path.substr(0, path.rfind(L'\\')).c_str(), nullptr);
    return WritePrivate(path, lpAppName, lpKeyName, lpString);
}
