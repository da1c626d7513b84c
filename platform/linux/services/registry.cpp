// The registry on POSIX: just the document type the program asks about.
//
// HKEY_CLASSES_ROOT\http\shell\open\command names the desktop's opener of
// web addresses, xdg-open, while one is found on PATH; without it the http
// key does not exist.  The keys are made up afresh on every call, so they
// follow PATH as it changes.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/api/win_api.h"
#include "platform/common/ascii_case.h"
#include "platform/linux/services/command_line_split.h"

// An open key: the names leading to it from HKEY_CLASSES_ROOT, lower case.
struct HKEY__ {
    std::vector<std::string> path;
};

namespace {

constexpr std::array<std::string_view, 4> kCommandKey = {"http", "shell", "open", "command"};
constexpr std::string_view kOpener = "xdg-open";

LONG Code(DWORD error)
{
    return static_cast<LONG>(error);
}

bool KeyExists(const std::vector<std::string>& path)
{
    if (path.empty())
        return true;
    if (path.size() > kCommandKey.size() || !std::equal(path.begin(), path.end(), kCommandKey.begin()))
        return false;
    return platform::FindProgram(kOpener).has_value();
}

// The default value of an existing key; a key without one reads as empty.
std::string DefaultValue(const std::vector<std::string>& path)
{
    if (path.size() == kCommandKey.size())
        return std::string(kOpener) + " \"%1\"";
    return {};
}

// The keys handed out and not yet closed.
class OpenKeys {
public:
    HKEY Add(std::vector<std::string> path)
    {
        auto key = std::make_unique<HKEY__>(HKEY__ {std::move(path)});
        const std::lock_guard lock(mutex_);
        keys_.push_back(std::move(key));
        return keys_.back().get();
    }

    std::optional<std::vector<std::string>> PathOf(HKEY key)
    {
        const std::lock_guard lock(mutex_);
        const auto found = Find(key);
        if (found == keys_.end())
            return std::nullopt;
        return (*found)->path;
    }

    bool Remove(HKEY key)
    {
        const std::lock_guard lock(mutex_);
        const auto found = Find(key);
        if (found == keys_.end())
            return false;
        keys_.erase(found);
        return true;
    }

private:
    std::vector<std::unique_ptr<HKEY__>>::iterator Find(HKEY key)
    {
        return std::find_if(keys_.begin(), keys_.end(), [key](const auto& open) { return open.get() == key; });
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<HKEY__>> keys_;
};

OpenKeys& Keys()
{
    static OpenKeys keys;
    return keys;
}

// The key that hKey and a sub-key name lead to, or why there is none.
std::variant<std::vector<std::string>, LONG> Resolve(HKEY hKey, LPCSTR subKey)
{
    std::vector<std::string> path;
    if (hKey != HKEY_CLASSES_ROOT) {
        auto open = hKey != nullptr ? Keys().PathOf(hKey) : std::nullopt;
        if (!open)
            return Code(ERROR_INVALID_HANDLE);
        path = std::move(*open);
    }
    if (subKey != nullptr && subKey[0] != '\0') {
        std::string_view names = subKey;
        for (;;) {
            const std::size_t backslash = names.find('\\');
            const std::string_view name = names.substr(0, backslash);
            if (name.empty())
                return Code(ERROR_FILE_NOT_FOUND);
            path.push_back(AsciiLowered(name));
            if (backslash == std::string_view::npos)
                break;
            names.remove_prefix(backslash + 1);
        }
    }
    if (!KeyExists(path))
        return Code(ERROR_FILE_NOT_FOUND);
    return path;
}

} // namespace

LONG RegOpenKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult)
{
    if (phkResult == nullptr)
        return Code(ERROR_INVALID_PARAMETER);
    *phkResult = nullptr;
    auto resolved = Resolve(hKey, lpSubKey);
    if (const LONG* error = std::get_if<LONG>(&resolved))
        return *error;
    // Without a sub-key the key itself is the answer, as on Windows.
    if (lpSubKey == nullptr || lpSubKey[0] == '\0')
        *phkResult = hKey;
    else
        *phkResult = Keys().Add(std::get<std::vector<std::string>>(std::move(resolved)));
    return Code(ERROR_SUCCESS);
}

LONG RegQueryValue(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, LONG* lpcbData)
{
    const auto resolved = Resolve(hKey, lpSubKey);
    if (const LONG* error = std::get_if<LONG>(&resolved))
        return *error;
    const std::string value = DefaultValue(std::get<std::vector<std::string>>(resolved));
    const LONG needed = static_cast<LONG>(value.size() + 1);
    if (lpcbData == nullptr)
        return lpData == nullptr ? Code(ERROR_SUCCESS) : Code(ERROR_INVALID_PARAMETER);
    if (lpData == nullptr) {
        *lpcbData = needed;
        return Code(ERROR_SUCCESS);
    }
    if (*lpcbData < needed) {
        *lpcbData = needed;
        return Code(ERROR_MORE_DATA);
    }
    std::memcpy(lpData, value.c_str(), value.size() + 1);
    *lpcbData = needed;
    return Code(ERROR_SUCCESS);
}

LONG RegCloseKey(HKEY hKey)
{
    if (hKey == HKEY_CLASSES_ROOT)
        return Code(ERROR_SUCCESS);
    if (hKey == nullptr || !Keys().Remove(hKey))
        return Code(ERROR_INVALID_HANDLE);
    return Code(ERROR_SUCCESS);
}
