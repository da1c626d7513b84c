// The profile services over WIN.INI, with a fallback of the user's own.
//
// Since Vista an ordinary user cannot write WIN.INI in the Windows folder,
// and a 64-bit program is not redirected to a copy of its own, so the
// settings would be lost without a word.  When a write to WIN.INI fails, the
// same section is written to %APPDATA%\Odelix\win.ini instead.  Once that
// file exists it is read first (a key it lacks comes from WIN.INI) and all
// writes go to it, so that the two never disagree.
#include "platform/windows/profile.h"

#include <string>

#include "platform/api/windows/utf8_services.h"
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

bool WritePrivate(const std::wstring& path, LPCSTR section, LPCSTR key, LPCSTR value)
{
    return WritePrivateProfileStringW(platform::Widen(section).c_str(), platform::Widen(key).c_str(),
                                      value ? platform::Widen(value).c_str() : nullptr, path.c_str()) != FALSE;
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
