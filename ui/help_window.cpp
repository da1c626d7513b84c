/*
 * Keeps at most one help window, with its handle and open flag in the shared AppState. Opening
 * either retitles and raises the existing window or registers the class and creates one, handing
 * over the state as the creation parameter for the window procedure to look up. WM_CLOSE and the
 * small button both end in CloseHelpWindow, which clears handle and flag together, so the next
 * opening starts afresh. Painting takes its texts from the text table in the current language.
 */
#include "ui/help_window.h"

#include <cstdint>

#include "records/window_state.h"
#include "ui/drawing.h"
#include "ui/text_table.h"

namespace {

constexpr const char* kHelpWindowClass = "OdelixHelpWindow";
constexpr DWORD kHelpStyle = WS_POPUP | WS_BORDER | WS_VISIBLE | WS_CLIPCHILDREN;
constexpr int kCloseButtonSize = 12;
constexpr int kIconX = 11;
constexpr int kIconY = 5;
constexpr int kHeadingY = 12;
constexpr int kLineX = 30;
constexpr int kFirstLineY = 48;
constexpr int kLineStep = 14;
constexpr int kLineCount = 19;

// Registered when the window first opens in a run; shutdown unregisters it,
// so a class already there is this run's.
bool RegisterHelpClass(HICON icon)
{
    WNDCLASS windowClass {};
    windowClass.lpfnWndProc = HelpWindowProc;
    windowClass.hInstance = GetModuleHandle(nullptr);
    windowClass.hIcon = icon;
    windowClass.lpszClassName = kHelpWindowClass;
    return RegisterClass(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool CreateHelpWindow(AppState& state)
{
    if (!RegisterHelpClass(state.appIcon))
        return false;
    // Integer division truncates toward zero, so a screen smaller than the
    // window puts it at a negative place.
    const int x = (GetSystemMetrics(SM_CXSCREEN) - kHelpWidth) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - kHelpHeight) / 2;
    const DWORD exStyle = state.notOnTop ? 0 : WS_EX_TOPMOST;
    // Owned by the main window, so that it never outlives it.
    HWND help = CreateWindowEx(exStyle, kHelpWindowClass, Text(state, TextRow::HelpTitle).c_str(), kHelpStyle, x, y,
                               kHelpWidth, kHelpHeight, state.mainWindow, nullptr, nullptr, &state);
    if (!help)
        return false;
    // On a screen that shows windows larger than their 96-DPI size, centred
    // by the size the system gave it.
    RECT place {};
    if (GetWindowRect(help, &place) &&
        (place.right - place.left != kHelpWidth || place.bottom - place.top != kHelpHeight))
        SetWindowPos(help, nullptr, (GetSystemMetrics(SM_CXSCREEN) - (place.right - place.left)) / 2,
                     (GetSystemMetrics(SM_CYSCREEN) - (place.bottom - place.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // The class is registered without a background brush. Setting one needs a window handle, so it
    // waits until the first window exists.
    SetClassLongPtr(help, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(state.backgroundBrush));
    // A child window's menu argument is its identifier, which comes back in the low word of
    // WM_COMMAND's wParam. The button spans x = 385 to 397 of the 400 wide window, and
    // WS_CLIPCHILDREN keeps the parent's painting off it.
    CreateWindow("BUTTON", "", WS_CHILD | WS_VISIBLE | WS_BORDER, kHelpWidth - 15, 2, kCloseButtonSize,
                 kCloseButtonSize, help, reinterpret_cast<HMENU>(std::intptr_t(kHelpCloseButtonId)), nullptr, nullptr);
    state.helpWindow = help;
    return true;
}

} // namespace

void OpenHelpWindow(AppState& state)
{
    if (state.helpWindowOpen) {
        SetWindowText(state.helpWindow, Text(state, TextRow::HelpTitle).c_str());
        BringWindowToTop(state.helpWindow);
    } else if (!CreateHelpWindow(state)) {
        return;
    }
    // Set on every opening, as notOnTop may have changed since an open window was created.
    SetWindowPos(state.helpWindow, state.notOnTop ? HWND_NOTOPMOST : HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    state.helpWindowOpen = kFlagOn;
}

void UnregisterHelpClass()
{
    // Windows refuses to unregister a class while one of its windows exists, hence the close
    // first.
    UnregisterClass(kHelpWindowClass, GetModuleHandle(nullptr));
}

void CloseHelpWindow(AppState& state)
{
    if (state.helpWindow)
        DestroyWindow(state.helpWindow);
    // Cleared after the destruction, so that a second close finds no handle and does nothing.
    state.helpWindow = nullptr;
    state.helpWindowOpen = kFlagOff;
}

LRESULT CALLBACK HelpWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    AppState* state = WindowState(window, message, lParam);
    // Without a state there is nothing to paint or close, so such messages get the default
    // handling.
    if (!state)
        return DefWindowProc(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint {};
        HDC dc = BeginPaint(window, &paint);
        PaintHelpWindow(*state, dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_CLOSE:
        CloseHelpWindow(*state);
        return 0;
    case WM_NCHITTEST:
        // The whole surface counts as a title bar, so the window, which has none, can be dragged
        // anywhere. The close button is a window of its own with its own hit test and still takes
        // clicks.
        return HTCAPTION;
    case WM_COMMAND:
        if (LOWORD(wParam) == kHelpCloseButtonId) {
            CloseHelpWindow(*state);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

void PaintHelpWindow(const AppState& state, HDC dc)
{
    FaceCanvas canvas(dc);
    DrawIcon(dc, kIconX, kIconY, state.appIcon);
    DrawPanel(canvas, kHelpWidth, kHelpHeight);
    // The outer edge lies under the border, outside the client area.
    canvas.PointAndLines({{1, kHelpHeight - 1}, {kHelpWidth - 1, kHelpHeight - 1}, {kHelpWidth - 1, 1}});

    // The heading lies on the window's background, which must show through; the help lines below
    // lie on the white panel and are drawn opaque.
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    canvas.CentredText(Text(state, TextRow::HelpTitle), kHelpWidth, kHeadingY);

    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, kWhite);
    SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    for (int line = 0; line < kLineCount; ++line) {
        const auto row = static_cast<TextRow>(static_cast<int>(TextRow::HelpLine1) + line);
        const std::string& text = Text(state, row);
        if (!text.empty())
            TextOut(dc, kLineX, kFirstLineY + kLineStep * line, text.data(), static_cast<int>(text.size()));
    }
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
}
