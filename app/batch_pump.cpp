#include "app/batch_pump.h"

#include "ui/main_face.h"

namespace {

constexpr std::uint64_t kSlowBytesPerMillisecond = 20 * 1000;

// The clock of the file being converted; window mode converts one at a time.
struct FileClock {
    std::string shownName;
    DWORD started = 0;
    DWORD lastPump = 0;
    DWORD lastShare = 0;
    int shownShare = -1;
    // When the conversion first saw the request to end, if it has.
    bool exitSeen = false;
    DWORD exitSeenAt = 0;
};

FileClock& Clock()
{
    static FileClock clock;
    return clock;
}

bool Due(DWORD now, DWORD since, DWORD interval)
{
    return static_cast<DWORD>(now - since) >= interval;
}

void PumpWhenDue(AppState& state, DWORD now)
{
    if (!Due(now, Clock().lastPump, kPumpIntervalMilliseconds))
        return;
    Clock().lastPump = now;
    PumpBatchMessages(state);
}

// Whether the file has had its time to finish since the request to end.
bool OutOfTime(const AppState& state, DWORD now)
{
    if (!state.exitRequested)
        return false;
    FileClock& clock = Clock();
    if (!clock.exitSeen) {
        clock.exitSeen = true;
        clock.exitSeenAt = now;
    }
    return Due(now, clock.exitSeenAt, kFinishWithinMilliseconds);
}

} // namespace

void PumpBatchMessages(AppState& state)
{
    MSG message {};
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // For the message loop, which ends on it once the batch is over.
            PostQuitMessage(static_cast<int>(message.wParam));
            state.exitRequested = kFlagOn;
            return;
        }
        TranslateMessage(&message);
        DispatchMessage(&message);
    }
}

void ShowFileStarting(AppState& state, const std::string& shownName)
{
    FileClock& clock = Clock();
    clock.shownName = shownName;
    clock.shownShare = -1;
    clock.exitSeen = false;
    ShowProgress(state, shownName);
    // Between files the messages are always handled: a close request then
    // keeps the next file from starting.
    clock.lastPump = GetTickCount();
    PumpBatchMessages(state);
    // The clock starts after the messages: a drag handled there is not the
    // file's time.
    clock.started = GetTickCount();
    clock.lastShare = clock.started;
}

bool KeepWindowAlive(AppState& state, std::uint64_t done, std::uint64_t total)
{
    FileClock& clock = Clock();
    const DWORD now = GetTickCount();
    PumpWhenDue(state, now);
    const DWORD elapsed = now - clock.started;
    if (state.exitRequested) {
        if (done >= total)
            return true;
        if (OutOfTime(state, now))
            return false;
        // What is left goes as fast as what is done; before anything is
        // done, at a pace any disk keeps.
        const std::uint64_t left =
            done == 0 || elapsed == 0 ? (total - done) / kSlowBytesPerMillisecond : (total - done) * elapsed / done;
        return left <= kFinishWithinMilliseconds;
    }
    if (total > 0 && elapsed >= kShowShareAfterMilliseconds && Due(now, clock.lastShare, kShareIntervalMilliseconds)) {
        clock.lastShare = now;
        const int share = static_cast<int>(done * 100 / total);
        if (share != clock.shownShare) {
            clock.shownShare = share;
            ShowProgress(state, clock.shownName, share);
        }
    }
    return true;
}

bool KeepWindowWaiting(AppState& state, HANDLE transferOver)
{
    // Messages that come meanwhile are handled at once.
    MsgWaitForMultipleObjects(1, &transferOver, FALSE, kPumpIntervalMilliseconds, QS_ALLINPUT);
    const DWORD now = GetTickCount();
    Clock().lastPump = now;
    PumpBatchMessages(state);
    return !OutOfTime(state, now);
}
