#include "app/main_window.h"

#include "app/drop_batch.h"
#include "app/popup_menu.h"
#include "app/settings.h"
#include "app/single_instance.h"
#include "records/window_mode_constants.h"
#include "records/window_state.h"
#include "ui/drawing.h"
#include "ui/main_face.h"

namespace {

constexpr int kMainWidth = 310;
constexpr int kMainHeight = 130;
constexpr DWORD kMainStyle = WS_POPUP | WS_BORDER | WS_SYSMENU | WS_VISIBLE | WS_CLIPCHILDREN;

bool RegisterMainClass(HICON icon)
{
    WNDCLASS windowClass {};
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = GetModuleHandle(nullptr);
    windowClass.hIcon = icon;
    windowClass.lpszClassName = kMainWindowClass;
    return RegisterClass(&windowClass) != 0;
}

} // namespace

void UnregisterMainClass()
{
    UnregisterClass(kMainWindowClass, GetModuleHandle(nullptr));
}

bool CreateMainWindow(AppState& state)
{
    state.windowWidth = kMainWidth;
    state.windowHeight = kMainHeight;
    if (!RegisterMainClass(state.appIcon))
        return false;
    // Topmost from the first appearance when it is to stay on top.
    const DWORD exStyle = state.notOnTop ? 0 : WS_EX_TOPMOST;
    state.mainWindow =
        CreateWindowEx(exStyle, kMainWindowClass, kMainWindowTitle, kMainStyle, state.windowX, state.windowY,
                       state.windowWidth, state.windowHeight, nullptr, nullptr, nullptr, &state);
    if (!state.mainWindow)
        return false;
    state.backgroundBrush = CreateSolidBrush(kLightGrey);
    SetClassLongPtr(state.mainWindow, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(state.backgroundBrush));
    CreateWindow("BUTTON", "", WS_CHILD | WS_VISIBLE | WS_BORDER, state.windowWidth - 15, 2, kCloseButtonSize,
                 kCloseButtonSize, state.mainWindow, reinterpret_cast<HMENU>(std::intptr_t(kCloseButtonId)), nullptr,
                 nullptr);
    SetWindowPos(state.mainWindow, state.notOnTop ? HWND_NOTOPMOST : HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    DragAcceptFiles(state.mainWindow, TRUE);
    return true;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    AppState* state = WindowState(window, message, lParam);
    if (!state)
        return DefWindowProc(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint {};
        HDC dc = BeginPaint(window, &paint);
        PaintMainFace(*state, dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_CLOSE:
        // Also ends a message box that is open and a batch under way.
        state->exitRequested = kFlagOn;
        PostQuitMessage(0);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // The session ends: the program may be stopped as soon as this
        // returns, so the settings are written now and the work stops.
        if (wParam) {
            state->exitRequested = kFlagOn;
            SaveSettingsWithPlace(*state);
        }
        return 0;
    case WM_NCHITTEST:
        return HTCAPTION;
    case WM_NCRBUTTONDOWN:
        // The menu's commands change what a batch works with; while one is
        // under way the click is let go.
        if (state->batchRunning)
            return 0;
        TrackPopupMenu(state->popupMenu, TPM_RIGHTBUTTON, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), 0, window,
                       nullptr);
        // Not passed on: the system's default handling of a right press on
        // the caption waits for the release, which the menu has taken, and
        // then opens the system menu.
        return 0;
    case WM_COMMAND:
        RunCommand(*state, LOWORD(wParam));
        break;
    case WM_DROPFILES:
        // Converted by the message loop in its turn, also when it comes
        // during another batch or while the menu is open.
        QueueDropBatch(*state, reinterpret_cast<HDROP>(wParam));
        break;
    case WM_COPYDATA:
        return AcceptHandedFiles(*state, lParam);
    case WM_TIMER:
        if (wParam == kBatchQuietTimer)
            EndBatchQuietTime(*state);
        return 0;
    default:
        break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}
