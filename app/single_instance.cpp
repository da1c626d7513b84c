#include "app/single_instance.h"

#include <algorithm>

#include "app/drop_batch.h"
#include "platform/api/win_api.h"
#include "records/window_mode_constants.h"

namespace {

// How often a start looks for the other program's window.
constexpr DWORD kLookAgainMilliseconds = 50;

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

// Whether the window has room for `names` names of `bytes` bytes more.
bool RoomFor(const AppState& state, std::size_t names, std::size_t bytes)
{
    std::size_t waitingNames = 0;
    std::size_t waitingBytes = 0;
    const auto count = [&](auto first, auto last) {
        waitingNames += static_cast<std::size_t>(last - first);
        for (; first != last; ++first)
            waitingBytes += first->size() + 1;
    };
    for (const PendingBatch& batch : state.pendingBatches)
        count(batch.names.begin(), batch.names.end());
    // Names that joined the batch under way wait in it.
    if (state.batchRunning && state.nextInBatch < state.currentBatch.names.size())
        count(state.currentBatch.names.begin() + static_cast<std::ptrdiff_t>(state.nextInBatch),
              state.currentBatch.names.end());
    return names <= kMostHandedNames && bytes <= kLargestHandOver && waitingNames + names <= kMostWaitingNames &&
        waitingBytes + bytes <= kMostWaitingBytes;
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

std::size_t CountHandedNames(const char* bytes, std::size_t size)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != '\0' && (i == 0 || bytes[i - 1] == '\0'))
            ++count;
    return count;
}

WindowInstance::WindowInstance(const AppState& state, HandOverBounds bounds)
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
    // More than a window takes at once: this start converts them itself.
    if (joined.size() > kLargestHandOver || CountHandedNames(joined.data(), joined.size()) > kMostHandedNames)
        return;
    const DWORD start = GetTickCount();
    DWORD limit = bounds.windowWait;
    bool refused = false;
    for (;;) {
        if (Claim())
            return;
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= limit)
            return;
        const UINT answer = refused ? std::min<DWORD>(bounds.answer, limit - elapsed) : bounds.answer;
        switch (TryHandOver(joined, answer)) {
        case HandOver::Taken:
            handedOver_ = true;
            return;
        case HandOver::Refused:
            if (!refused)
                limit = std::min(limit, GetTickCount() - start + bounds.afterRefusal);
            refused = true;
            break;
        case HandOver::Full:
            return;
        case HandOver::NoWindow:
            break;
        }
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

bool WindowInstance::Claim()
{
    if (!owned_ && mutex_) {
        const DWORD wait = WaitForSingleObject(mutex_, 0);
        owned_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    }
    return owned_;
}

WindowInstance::HandOver WindowInstance::TryHandOver(const std::string& names, UINT answerMilliseconds) const
{
    HWND window = FindWindow(kMainWindowClass, nullptr);
    if (!window)
        return HandOver::NoWindow;
    COPYDATASTRUCT copy {kHandedFilesTag, static_cast<DWORD>(names.size()), const_cast<char*>(names.data())};
    ULONG_PTR answer = FALSE;
    // Only a window that says it took the names has them: one that closed
    // the request, refused it or did not answer in time may be closing or
    // hung, and its files would be lost.  Should it take them after all,
    // they are converted twice, which leaves the same copies.
    if (!SendMessageTimeout(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_NORMAL, answerMilliseconds,
                            &answer))
        return HandOver::Refused;
    if (answer == TRUE)
        return HandOver::Taken;
    return answer == static_cast<ULONG_PTR>(kHandOverFull) ? HandOver::Full : HandOver::Refused;
}

LRESULT AcceptHandedFiles(AppState& state, LPARAM lParam)
{
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // Counted before they are taken apart, which costs many times the block.
    if (copy && copy->dwData == kHandedFilesTag && copy->lpData &&
        !RoomFor(state, CountHandedNames(static_cast<const char*>(copy->lpData), copy->cbData), copy->cbData))
        return kHandOverFull;
    const std::optional<std::vector<std::string>> names = copy ? SplitHandedNames(*copy) : std::nullopt;
    if (!names)
        return FALSE;
    if (names->empty()) {
        BringWindowToTop(state.mainWindow);
        return TRUE;
    }
    // Converted in their turn, with the batch of named files under way if
    // it is still open; the sender is answered at once.
    QueueNamedBatch(state, *names);
    return TRUE;
}
