#include "app/single_instance.h"

#include "app/drop_batch.h"
#include "app/main_window.h"
#include "platform/api/win_api.h"

namespace {

// How long a start waits for the other program's window, how often it
// looks, and how long that window may take to answer.
constexpr DWORD kWindowWaitMilliseconds = 10000;
constexpr DWORD kLookAgainMilliseconds = 50;
constexpr UINT kAnswerMilliseconds = 5000;

std::string AbsoluteName(const std::string& name)
{
    const DWORD needed = GetFullPathName(name.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return name;
    std::string full(needed, '\0');
    const DWORD length = GetFullPathName(name.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return name;
    full.resize(length);
    return full;
}

} // namespace

std::string JoinHandedNames(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names) {
        if (!joined.empty())
            joined += '\0';
        joined += name;
    }
    return joined;
}

std::optional<std::vector<std::string>> SplitHandedNames(const COPYDATASTRUCT& copy)
{
    if (copy.dwData != kHandedFilesTag || (copy.cbData > 0 && copy.lpData == nullptr))
        return std::nullopt;
    const std::string joined(static_cast<const char*>(copy.lpData), copy.cbData);
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t end = joined.find('\0', start);
        if (end == std::string::npos)
            end = joined.size();
        if (end > start)
            names.push_back(joined.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

WindowInstance::WindowInstance(const AppState& state)
{
    mutex_ = CreateMutex(nullptr, TRUE, kInstanceMutexName);
    if (!mutex_)
        return;
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
        owned_ = true;
        return;
    }
    std::vector<std::string> names;
    for (const std::string& name : state.windowFiles)
        names.push_back(AbsoluteName(name));
    const std::string joined = JoinHandedNames(names);
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD wait = WaitForSingleObject(mutex_, 0);
        if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
            owned_ = true;
            return;
        }
        if (TryHandOver(joined)) {
            handedOver_ = true;
            return;
        }
        if (GetTickCount() - start >= kWindowWaitMilliseconds)
            return;
        Sleep(kLookAgainMilliseconds);
    }
}

WindowInstance::~WindowInstance()
{
    if (!mutex_)
        return;
    if (owned_)
        ReleaseMutex(mutex_);
    CloseHandle(mutex_);
}

bool WindowInstance::TryHandOver(const std::string& names) const
{
    HWND window = FindWindow(kMainWindowClass, nullptr);
    if (!window)
        return false;
    COPYDATASTRUCT copy {kHandedFilesTag, static_cast<DWORD>(names.size()), const_cast<char*>(names.data())};
    ULONG_PTR answer = FALSE;
    if (SendMessageTimeout(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_NORMAL, kAnswerMilliseconds,
                           &answer))
        return answer == TRUE;
    // Still busy with the names after all that time: they have arrived.
    return GetLastError() == ERROR_TIMEOUT;
}

LRESULT AcceptHandedFiles(AppState& state, LPARAM lParam)
{
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    const std::optional<std::vector<std::string>> names = copy ? SplitHandedNames(*copy) : std::nullopt;
    if (!names)
        return FALSE;
    if (names->empty()) {
        BringWindowToTop(state.mainWindow);
        return TRUE;
    }
    // Converted in their turn, as the files of a drop are; the sender is
    // answered at once.
    QueueNamedBatch(state, *names);
    return TRUE;
}
