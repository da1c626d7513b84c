// The predefined "BUTTON" class: a push button that tells its parent when
// it was clicked.
#include "platform/api/win_api.h"
#include "platform/linux/window/window_objects.h"

namespace platform {
namespace {

// Draws a push button and turns mouse messages into clicks. Two flags in the window carry the
// state: tracking lasts from press to release, and pressed says whether the button is shown sunk.
// The mouse messages set them, ShowPressed repaints on a change, and PaintButton draws from
// pressed. The parent hears of a click through WM_COMMAND only if the release falls inside the
// client area.
constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr COLORREF kHighlight = RGB(255, 255, 255);
constexpr COLORREF kShadow = RGB(128, 128, 128);

void PaintButton(HWND window)
{
    PAINTSTRUCT paint {};
    HDC dc = BeginPaint(window, &paint);
    RECT client {};
    GetClientRect(window, &client);
    HBRUSH face = CreateSolidBrush(kFace);
    FillRect(dc, &client, face);
    DeleteObject(face);

    // Raised: light top and left, shadow bottom and right; pressed: shadow
    // top and left only.
    HPEN shadow = CreatePen(PS_SOLID, 1, kShadow);
    HPEN highlight = CreatePen(PS_SOLID, 1, kHighlight);
    const int right = client.right - 1;
    const int bottom = client.bottom - 1;
    HGDIOBJ previous = SelectObject(dc, window->pressed ? shadow : highlight);
    MoveToEx(dc, 0, bottom, nullptr);
    LineTo(dc, 0, 0);
    // LineTo leaves out its end point, so it aims one pixel past the corner: in a client area 75
    // wide, right is 74 and the line to 75 covers x 0 to 74.
    LineTo(dc, right + 1, 0);
    if (!window->pressed) {
        SelectObject(dc, shadow);
        MoveToEx(dc, 0, bottom, nullptr);
        LineTo(dc, right, bottom);
        LineTo(dc, right, -1);
    }
    if (!window->text.empty()) {
        SIZE extent {};
        GetTextExtentPoint(dc, window->text.data(), static_cast<int>(window->text.size()), &extent);
        SetBkMode(dc, TRANSPARENT);
        const int shift = window->pressed ? 1 : 0;
        TextOut(dc, (client.right - extent.cx) / 2 + shift, (client.bottom - extent.cy) / 2 + shift,
                window->text.data(), static_cast<int>(window->text.size()));
    }
    // The pens must leave the DC before they go, as DeleteObject frees them even while selected.
    SelectObject(dc, previous);
    DeleteObject(shadow);
    DeleteObject(highlight);
    EndPaint(window, &paint);
}

// An unchanged state returns early, so moving about within the button repaints nothing. No
// background erase is asked for, as PaintButton fills the whole client area.
void ShowPressed(HWND window, bool pressed)
{
    if (window->pressed == pressed)
        return;
    window->pressed = pressed;
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

bool Inside(HWND window, LPARAM lParam)
{
    RECT client {};
    GetClientRect(window, &client);
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    return x >= 0 && y >= 0 && x < client.right && y < client.bottom;
}

} // namespace

LRESULT ButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        PaintButton(window);
        return 0;
    case WM_LBUTTONDOWN:
        window->tracking = true;
        // Capture keeps the moves and the release coming here once the pointer has left the
        // button.
        SetCapture(window);
        ShowPressed(window, true);
        return 0;
    case WM_MOUSEMOVE:
        if (window->tracking)
            ShowPressed(window, Inside(window, lParam));
        return 0;
    case WM_LBUTTONUP: {
        if (!window->tracking)
            return 0;
        window->tracking = false;
        ReleaseCapture();
        const bool clicked = Inside(window, lParam);
        ShowPressed(window, false);
        // The parent hears last, since its handler may destroy the button; window is not used
        // afterwards.
        if (clicked)
            SendMessage(window->parent, WM_COMMAND, MAKEWPARAM(window->id, BN_CLICKED),
                        reinterpret_cast<LPARAM>(window));
        return 0;
    }
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

// The static flag turns every call after the first away.
void RegisterSystemClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    WNDCLASS button {};
    button.lpfnWndProc = ButtonWindowProc;
    button.lpszClassName = "BUTTON";
    RegisterClass(&button);
    WNDCLASS box {};
    box.lpfnWndProc = MessageBoxWindowProc;
    box.hbrBackground = GetStockObject(LTGRAY_BRUSH);
    box.lpszClassName = "#32770";
    RegisterClass(&box);
}

} // namespace platform
