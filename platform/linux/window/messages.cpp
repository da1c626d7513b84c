// The message queue, dispatch, the default handling, and how the display's
// input becomes messages.
#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/api/win_api.h"
#include "platform/linux/services/events.h"
#include "platform/linux/window/screen_scale.h"
#include "platform/linux/window/window_objects.h"

namespace platform {
namespace {

// WaitMessage finding nothing gives the processor away until input comes
// or this long has passed, so a program polling for messages does not spin.
constexpr int kIdleWaitMilliseconds = 100;
// How often a window being dragged follows the pointer.
constexpr int kMoveStepMilliseconds = 5;

// Windows' shortest timer interval; a shorter one is raised to it.
constexpr UINT kShortestTimerMilliseconds = 10;

// ---- the queue and its timers ----

struct Timer {
    HWND window;
    UINT_PTR id;
    UINT interval;
    DWORD due; // a GetTickCount() value
    TIMERPROC proc;
};

struct Queue {
    std::deque<MSG> posted;
    std::vector<Timer> timers;
    HWND capture = nullptr;
    // Where the last mouse event left the pointer: the place messages carry,
    // without asking the display for every one.
    POINT pointer {};
};

Queue& TheQueue()
{
    static Queue queue;
    return queue;
}

bool Matches(const MSG& message, HWND filter, UINT first, UINT last)
{
    if (filter && message.hwnd != filter) {
        HWND w = message.hwnd;
        while (w && w != filter)
            w = w->child ? w->parent : nullptr;
        if (w != filter)
            return false;
    }
    if (first == 0 && last == 0)
        return true;
    return message.message >= first && message.message <= last;
}

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    PostMessage(window, message, wParam, lParam);
}

// ---- display events routed to the windows ----

// The client point of a window under a screen point: the frame pixel whose
// block holds it.
POINT ClientPoint(HWND window, int screenX, int screenY)
{
    RECT outer {};
    GetWindowRect(TopLevelOf(window), &outer);
    const RECT box = ClientBoxInFrame(window);
    return POINT {ToFrame(screenX - outer.left) - box.left, ToFrame(screenY - outer.top) - box.top};
}

// The deepest visible child of window under the screen point, or window.
HWND WindowAt(HWND window, int x, int y)
{
    for (auto child = window->children.rbegin(); child != window->children.rend(); ++child) {
        if (!(*child)->visible)
            continue;
        RECT r {};
        GetWindowRect(*child, &r);
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return WindowAt(*child, x, y);
    }
    return window;
}

void RouteMouseButton(HWND top, const BackendEvent& event)
{
    Queue& queue = TheQueue();
    const bool left = event.button == MouseButton::Left;
    const bool right = event.button == MouseButton::Right;
    if (!left && !right)
        return;
    if (queue.capture && IsLiveWindow(queue.capture)) {
        const POINT p = ClientPoint(queue.capture, event.x, event.y);
        const UINT message =
            left ? (event.down ? WM_LBUTTONDOWN : WM_LBUTTONUP) : (event.down ? WM_RBUTTONDOWN : WM_RBUTTONUP);
        Post(queue.capture, message, 0, MAKELPARAM(p.x, p.y));
        return;
    }
    if (!top->enabled)
        return;
    if (event.down)
        SetActiveWindow(top);
    HWND target = WindowAt(top, event.x, event.y);
    const LRESULT hit = SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(event.x, event.y));
    if (hit == HTNOWHERE)
        return;
    if (hit == HTCLIENT) {
        const POINT p = ClientPoint(target, event.x, event.y);
        const UINT message =
            left ? (event.down ? WM_LBUTTONDOWN : WM_LBUTTONUP) : (event.down ? WM_RBUTTONDOWN : WM_RBUTTONUP);
        Post(target, message, 0, MAKELPARAM(p.x, p.y));
    } else {
        const UINT message =
            left ? (event.down ? WM_NCLBUTTONDOWN : WM_NCLBUTTONUP) : (event.down ? WM_NCRBUTTONDOWN : WM_NCRBUTTONUP);
        Post(target, message, static_cast<WPARAM>(hit), MAKELPARAM(event.x, event.y));
    }
}

void RouteMouseMotion(const BackendEvent& event)
{
    HWND capture = TheQueue().capture;
    if (!capture || !IsLiveWindow(capture))
        return;
    const POINT p = ClientPoint(capture, event.x, event.y);
    Post(capture, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
}

void RouteKey(HWND top, const BackendEvent& event)
{
    if (!top || !top->enabled)
        return;
    const bool system = event.alt || event.virtualKey == VK_MENU;
    const UINT message = system ? (event.down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (event.down ? WM_KEYDOWN : WM_KEYUP);
    LPARAM lParam = 1;
    if (event.alt)
        lParam |= KF_ALTDOWN_LPARAM;
    Post(top, message, event.virtualKey, lParam);
}

void RouteEvent(const BackendEvent& event)
{
    if (event.kind == BackendEventKind::MouseButton || event.kind == BackendEventKind::MouseMotion)
        TheQueue().pointer = POINT {event.x, event.y};
    HWND top = event.surface ? WindowOfSurface(event.surface) : ActiveWindow();
    switch (event.kind) {
    case BackendEventKind::MouseButton:
        if (top)
            RouteMouseButton(top, event);
        break;
    case BackendEventKind::MouseMotion:
        RouteMouseMotion(event);
        break;
    case BackendEventKind::Key:
        RouteKey(top, event);
        break;
    case BackendEventKind::CloseRequest:
        if (!event.surface) {
            // A signal (a logout, kill) ends the program, also while a box
            // is open: the request goes to its first window, as the session
            // ending does on Windows: to its first window that no other owns.
            for (HWND window : TopLevelWindows()) {
                if (!window->parent && window->visible) {
                    Post(window, WM_CLOSE, 0, 0);
                    break;
                }
            }
            break;
        }
        // A window waiting on a modal box gets the request through the box.
        if (top && !top->enabled)
            top = ActiveWindow();
        if (top && top->enabled)
            Post(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case BackendEventKind::Drop:
        // The display asked whether the window took files when they were
        // dropped; a long list may arrive after a box has opened.
        if (top && top->acceptFiles) {
            auto drop = std::make_unique<HDROP__>();
            drop->files = event.files;
            Post(top, WM_DROPFILES, reinterpret_cast<WPARAM>(RegisterDrop(std::move(drop))), 0);
        }
        break;
    case BackendEventKind::Exposed:
        if (top) {
            // The kept frame shows at once (also while a window is being
            // dragged); the window paints itself anew when it next can.
            PresentFrame(top);
            InvalidateRect(top, nullptr, TRUE);
            for (HWND child : top->children)
                InvalidateRect(child, nullptr, TRUE);
        }
        break;
    case BackendEventKind::Moved:
        if (top) {
            const LONG width = top->rect.right - top->rect.left;
            const LONG height = top->rect.bottom - top->rect.top;
            top->rect = RECT {event.x, event.y, event.x + width, event.y + height};
        }
        break;
    case BackendEventKind::FocusGained:
        if (top)
            SetActiveWindow(top);
        break;
    case BackendEventKind::CaptureLost:
        // Only a pop-up menu holds the capture outside; it ends itself.
        break;
    }
}

// Input goes to the window that has it when it is taken, so events are
// taken one message's worth at a time.
void PumpDisplay()
{
    ServeOtherInstances();
    const DisplayBackend* display = Display();
    if (!display)
        return;
    BackendEvent event;
    while (TheQueue().posted.empty() && display->NextEvent(event))
        RouteEvent(event);
}

// ---- due timers, pending paints and the move loop ----

bool IsDue(const Timer& timer, DWORD now)
{
    return static_cast<std::int32_t>(now - timer.due) >= 0;
}

// The first timer due that the filter lets through.
Timer* DueTimer(HWND filter, UINT first, UINT last)
{
    const DWORD now = GetTickCount();
    for (Timer& timer : TheQueue().timers)
        if (IsDue(timer, now) && Matches(MSG {timer.window, WM_TIMER, 0, 0, 0, {}}, filter, first, last))
            return &timer;
    return nullptr;
}

// How long until the next timer is due, at most `bound` milliseconds.
int UntilNextTimer(int bound)
{
    const DWORD now = GetTickCount();
    int wait = bound;
    for (const Timer& timer : TheQueue().timers)
        wait = std::min(wait, std::max(0, static_cast<int>(static_cast<std::int32_t>(timer.due - now))));
    return wait;
}

HWND FindPaintPending(HWND window, HWND filter)
{
    if (!window->visible)
        return nullptr;
    if (window->updatePending && (!filter || window == filter))
        return window;
    for (HWND child : window->children)
        if (HWND found = FindPaintPending(child, filter == window ? nullptr : filter))
            return found;
    return nullptr;
}

// Follows the pointer with the window until the left button is let go;
// `grab` is where the button went down, in screen coordinates.
void MoveLoop(HWND top, POINT grab)
{
    const DisplayBackend* display = Display();
    if (!display || display->BeginSystemMove(top->surface, grab.x, grab.y))
        return;
    RECT start {};
    GetWindowRect(top, &start);
    const LONG offsetX = grab.x - start.left;
    const LONG offsetY = grab.y - start.top;
    for (;;) {
        BackendEvent event;
        while (display->NextEvent(event)) {
            if (event.kind != BackendEventKind::MouseButton && event.kind != BackendEventKind::MouseMotion)
                RouteEvent(event);
        }
        const PointerState pointer = display->Pointer();
        RECT now {};
        GetWindowRect(top, &now);
        const LONG x = pointer.x - offsetX;
        const LONG y = pointer.y - offsetY;
        if (x != now.left || y != now.top)
            SetWindowPos(top, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        if (!pointer.leftDown)
            return;
        display->WaitEvent(kMoveStepMilliseconds, {});
    }
}

} // namespace

void DiscardMessagesFor(HWND window)
{
    Queue& queue = TheQueue();
    std::erase_if(queue.posted, [window](const MSG& message) { return message.hwnd == window; });
    std::erase_if(queue.timers, [window](const Timer& timer) { return timer.window == window; });
    if (queue.capture == window)
        queue.capture = nullptr;
}

void RouteDisplayEvent(const BackendEvent& event)
{
    RouteEvent(event);
}

void PaintPendingWindows()
{
    // Each paint validates its window; the bound only guards against a
    // procedure that never does.
    constexpr int kMostPaints = 64;
    int paints = 0;
    for (bool painted = true; painted && paints < kMostPaints; ++paints) {
        painted = false;
        for (HWND top : TopLevelWindows()) {
            if (HWND window = FindPaintPending(top, nullptr)) {
                SendMessage(window, WM_PAINT, 0, 0);
                painted = true;
                break;
            }
        }
    }
}

void RunModalLoop(const bool& done)
{
    MSG message {};
    while (!done) {
        if (!PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
            WaitMessage();
            continue;
        }
        // As on Windows, a quit ends the modal loop and stays for the
        // program's own loop.
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessage(&message);
    }
}

} // namespace platform

// ---- posting and sending ----

BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (hWnd && !platform::IsLiveWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    platform::Queue& queue = platform::TheQueue();
    queue.posted.push_back(MSG {hWnd, Msg, wParam, lParam, 0, queue.pointer});
    return TRUE;
}

LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (platform::IsRemoteWindow(hWnd)) {
        bool answered = false;
        return platform::SendToRemoteWindow(hWnd, Msg, lParam, platform::RemoteSendBound(), answered);
    }
    if (!platform::IsLiveWindow(hWnd) || !hWnd->proc)
        return 0;
    return hWnd->proc(hWnd, Msg, wParam, lParam);
}

LRESULT SendMessageTimeout(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT, UINT uTimeout,
                           ULONG_PTR* lpdwResult)
{
    LRESULT result = 0;
    if (platform::IsRemoteWindow(hWnd)) {
        bool answered = false;
        result = platform::SendToRemoteWindow(hWnd, Msg, lParam, uTimeout, answered);
        if (!answered)
            return 0;
    } else if (platform::IsLiveWindow(hWnd)) {
        result = SendMessage(hWnd, Msg, wParam, lParam);
    } else {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (lpdwResult)
        *lpdwResult = static_cast<ULONG_PTR>(result);
    return TRUE;
}

// ---- taking messages and waiting for them ----

BOOL PeekMessage(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    if (!lpMsg)
        return FALSE;
    platform::PumpDisplay();
    auto& posted = platform::TheQueue().posted;
    for (auto it = posted.begin(); it != posted.end(); ++it) {
        if (!platform::Matches(*it, hWnd, wMsgFilterMin, wMsgFilterMax))
            continue;
        *lpMsg = *it;
        if (wRemoveMsg & PM_REMOVE)
            posted.erase(it);
        return TRUE;
    }
    // Paint messages come when nothing else waits; painting removes them.
    if (platform::Matches(MSG {nullptr, WM_PAINT, 0, 0, 0, {}}, nullptr, wMsgFilterMin, wMsgFilterMax)) {
        for (HWND top : platform::TopLevelWindows()) {
            if (HWND window = platform::FindPaintPending(top, hWnd)) {
                *lpMsg = MSG {window, WM_PAINT, 0, 0, 0, {}};
                return TRUE;
            }
        }
    }
    // Timers last, as on Windows; taking the message starts the next interval.
    if (platform::Timer* timer = platform::DueTimer(hWnd, wMsgFilterMin, wMsgFilterMax)) {
        *lpMsg = MSG {timer->window,  WM_TIMER,
                      timer->id,      reinterpret_cast<LPARAM>(timer->proc),
                      GetTickCount(), platform::TheQueue().pointer};
        if (wRemoveMsg & PM_REMOVE)
            timer->due = GetTickCount() + timer->interval;
        return TRUE;
    }
    return FALSE;
}

namespace platform {
namespace {

// Takes the display's input in and tells whether a message waits.
bool MessageWaiting()
{
    PumpDisplay();
    if (!TheQueue().posted.empty())
        return true;
    for (HWND top : TopLevelWindows())
        if (FindPaintPending(top, nullptr))
            return true;
    return UntilNextTimer(1) == 0;
}

// The index of the first event set, or -1.
int FirstSet(std::vector<pollfd>& events)
{
    if (events.empty() || poll(events.data(), events.size(), 0) <= 0)
        return -1;
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].revents & POLLIN)
            return static_cast<int>(i);
    return -1;
}

} // namespace
} // namespace platform

BOOL WaitMessage()
{
    if (platform::MessageWaiting())
        return TRUE;
    const int wait = platform::UntilNextTimer(platform::kIdleWaitMilliseconds);
    if (wait == 0)
        return TRUE;
    if (const platform::DisplayBackend* display = platform::Display())
        display->WaitEvent(wait, {});
    return TRUE;
}

// A signal that ends the program (SDL turns it into a close request) cuts
// the display's wait short, or is seen within kIdleWaitMilliseconds.
DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds, DWORD)
{
    if (fWaitAll || (nCount > 0 && pHandles == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<pollfd> events;
    std::vector<int> descriptors;
    for (DWORD i = 0; i < nCount; ++i) {
        descriptors.push_back(EventDescriptor(pHandles[i]));
        events.push_back(pollfd {descriptors.back(), POLLIN, 0});
    }
    const DWORD start = GetTickCount();
    for (;;) {
        if (const int set = platform::FirstSet(events); set >= 0)
            return WAIT_OBJECT_0 + static_cast<DWORD>(set);
        if (platform::MessageWaiting())
            return WAIT_OBJECT_0 + nCount;
        const DWORD waited = GetTickCount() - start;
        if (dwMilliseconds != INFINITE && waited >= dwMilliseconds)
            return WAIT_TIMEOUT;
        int step = platform::UntilNextTimer(platform::kIdleWaitMilliseconds);
        if (dwMilliseconds != INFINITE)
            step = static_cast<int>(std::min<DWORD>(dwMilliseconds - waited, static_cast<DWORD>(step)));
        if (const platform::DisplayBackend* display = platform::Display())
            display->WaitEvent(step, descriptors);
        else
            poll(events.data(), events.size(), step);
    }
}

// ---- translating and dispatching ----

void PostQuitMessage(int nExitCode)
{
    PostMessage(nullptr, WM_QUIT, static_cast<WPARAM>(nExitCode), 0);
}

BOOL TranslateMessage(const MSG* lpMsg)
{
    if (!lpMsg)
        return FALSE;
    const bool down = lpMsg->message == WM_KEYDOWN || lpMsg->message == WM_SYSKEYDOWN;
    if (!down && lpMsg->message != WM_KEYUP && lpMsg->message != WM_SYSKEYUP)
        return FALSE;
    if (down) {
        const WPARAM key = lpMsg->wParam;
        WPARAM character = 0;
        if (key >= 'A' && key <= 'Z')
            character = key - 'A' + 'a';
        else if ((key >= '0' && key <= '9') || key == VK_SPACE || key == VK_RETURN || key == VK_ESCAPE)
            character = key;
        if (character)
            PostMessage(lpMsg->hwnd, lpMsg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, character, lpMsg->lParam);
    }
    return TRUE;
}

LRESULT DispatchMessage(const MSG* lpMsg)
{
    if (!lpMsg || !platform::IsLiveWindow(lpMsg->hwnd))
        return 0;
    if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
        reinterpret_cast<TIMERPROC>(lpMsg->lParam)(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, lpMsg->time);
        return 0;
    }
    return SendMessage(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

LRESULT DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (!platform::IsLiveWindow(hWnd))
        return 0;
    switch (Msg) {
    case WM_NCCREATE:
        return TRUE;
    case WM_NCHITTEST: {
        RECT r {};
        GetWindowRect(hWnd, &r);
        const int x = GET_X_LPARAM(lParam);
        const int y = GET_Y_LPARAM(lParam);
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom ? HTCLIENT : HTNOWHERE;
    }
    case WM_NCLBUTTONDOWN:
        if (wParam == static_cast<WPARAM>(HTCAPTION))
            platform::MoveLoop(platform::TopLevelOf(hWnd), POINT {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_ERASEBKGND: {
        HBRUSH brush = hWnd->windowClass->background;
        if (!brush)
            return 0;
        RECT client {};
        GetClientRect(hWnd, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint {};
        BeginPaint(hWnd, &paint);
        EndPaint(hWnd, &paint);
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & KF_ALTDOWN_LPARAM))
            PostMessage(platform::TopLevelOf(hWnd), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessage(hWnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_SETTEXT:
        SetWindowText(hWnd, reinterpret_cast<LPCSTR>(lParam));
        return TRUE;
    default:
        return 0;
    }
}

// ---- timers and the capture ----

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc)
{
    if (!platform::IsLiveWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const UINT interval = std::max(uElapse, platform::kShortestTimerMilliseconds);
    const platform::Timer timer {hWnd, nIDEvent, interval, GetTickCount() + interval, lpTimerFunc};
    auto& timers = platform::TheQueue().timers;
    const auto same = std::find_if(timers.begin(), timers.end(),
                                   [&](const platform::Timer& t) { return t.window == hWnd && t.id == nIDEvent; });
    if (same != timers.end())
        *same = timer;
    else
        timers.push_back(timer);
    return nIDEvent;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    const auto removed = std::erase_if(platform::TheQueue().timers,
                                       [&](const platform::Timer& t) { return t.window == hWnd && t.id == uIDEvent; });
    return removed > 0 ? TRUE : FALSE;
}

HWND SetCapture(HWND hWnd)
{
    HWND previous = platform::TheQueue().capture;
    platform::TheQueue().capture = platform::IsLiveWindow(hWnd) ? hWnd : nullptr;
    return previous;
}

BOOL ReleaseCapture()
{
    platform::TheQueue().capture = nullptr;
    return TRUE;
}
