// The program's windows drawn at 96 DPI and shown at the monitor's
// whole-number scale (platform/api/windows/scaled_windows.h says how).
#define ODELIX_SCALED_WINDOWS_IMPLEMENTATION
#include "platform/api/windows/scaled_windows.h"

#include <windowsx.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace {

#ifndef WM_DPICHANGED
constexpr UINT WM_DPICHANGED = 0x02E0;
#endif
constexpr int kMostAskedScale = 4;
constexpr int kMostScale = 8;
constexpr int kAppIconSize = 32;
// The stock fonts' cells at 96 DPI: "System" 16 by 7, "MS Sans Serif" 12.
constexpr LONG kSystemFontHeight = 16;
constexpr LONG kSystemFontWidth = 7;
constexpr LONG kAnsiVarFontHeight = 12;

struct DeleteDc {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
struct DeleteGdiObject {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using UniqueDc = std::unique_ptr<std::remove_pointer_t<HDC>, DeleteDc>;
using UniqueGdiObject = std::unique_ptr<std::remove_pointer_t<HGDIOBJ>, DeleteGdiObject>;

// A window's DC (the screen's for no window), released at the end of its
// scope.
class WindowDc {
public:
    explicit WindowDc(HWND window, bool whole = false)
        : window_(window), dc_(whole ? GetWindowDC(window) : ::GetDC(window))
    {
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    ~WindowDc()
    {
        if (dc_)
            ::ReleaseDC(window_, dc_);
    }
    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// A 96-DPI memory bitmap of a window's client area and the DC it is
// selected into.  The DC goes first (the members go in reverse order),
// which lets go of the bitmap, then the bitmap.
struct Canvas {
    UniqueGdiObject bitmap;
    UniqueDc dc;
    SIZE size {};
};

// A window this layer made: its 96-DPI size, the scale it is shown at,
// and, for a top-level window, the memory bitmap its client area is drawn
// into.
struct ScaledWindow {
    bool child = false;
    bool bordered = false;
    int scale = 1;
    // Top-level: the whole window's 96-DPI size; child: its 96-DPI box in
    // the parent's client area.
    RECT frame {};
    WNDPROC original = nullptr;
    std::optional<Canvas> canvas;
    // The window's own DC while BeginPaint's or GetDC's memory DC is out.
    HDC painting = nullptr;
    int savedState = 0;
};

std::map<HWND, ScaledWindow>& Windows()
{
    static std::map<HWND, ScaledWindow> windows;
    return windows;
}

ScaledWindow* Find(HWND window)
{
    auto found = Windows().find(window);
    return found == Windows().end() ? nullptr : &found->second;
}

// ODELIX_SCALE when it names 1 to 4; 0 otherwise.
int AskedScale()
{
    char value[8] {};
    const DWORD length = GetEnvironmentVariableA("ODELIX_SCALE", value, sizeof value);
    if (length == 0 || length >= sizeof value)
        return 0;
    int scale = 0;
    for (const char* c = value; *c; ++c) {
        if (*c == ' ')
            continue;
        if (*c < '0' || *c > '9')
            return 0;
        scale = scale * 10 + (*c - '0');
    }
    return scale >= 1 && scale <= kMostAskedScale ? scale : 0;
}

// GetDpiForWindow, where the system has it (Windows 10 1607 on).
UINT DpiOfWindow(HWND window)
{
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = [] {
        HMODULE user32 = GetModuleHandleA("user32.dll");
        FARPROC found = user32 ? GetProcAddress(user32, "GetDpiForWindow") : nullptr;
        return reinterpret_cast<GetDpiForWindowFunction>(reinterpret_cast<void (*)()>(found));
    }();
    return getDpiForWindow ? getDpiForWindow(window) : 96;
}

int ScaleOfWindow(HWND window)
{
    if (const int asked = AskedScale())
        return asked;
    return ScaleOfDpi(DpiOfWindow(window));
}

// The DPI the system's fonts are made for.
int SystemDpi()
{
    static const int dpi = [] {
        const WindowDc screen(nullptr);
        const int found = screen.Get() ? GetDeviceCaps(screen.Get(), LOGPIXELSY) : 96;
        return found > 0 ? found : 96;
    }();
    return dpi;
}

// The client area at 96 DPI.
SIZE FrameClientSize(HWND window, const ScaledWindow& scaled)
{
    RECT client {};
    ::GetClientRect(window, &client);
    return SIZE {client.right / scaled.scale, client.bottom / scaled.scale};
}

HBRUSH ClassBrush(HWND window)
{
    return reinterpret_cast<HBRUSH>(GetClassLongPtrA(window, GCLP_HBRBACKGROUND));
}

// The memory bitmap of the client area, made (and filled with the class's
// background) when it is first needed or the size changed.
HDC CanvasDc(HWND window, ScaledWindow& scaled, HDC like)
{
    const SIZE size = FrameClientSize(window, scaled);
    if (scaled.canvas && scaled.canvas->size.cx == size.cx && scaled.canvas->size.cy == size.cy)
        return scaled.canvas->dc.get();
    scaled.canvas.reset();
    Canvas canvas;
    canvas.bitmap.reset(CreateCompatibleBitmap(like, std::max<LONG>(size.cx, 1), std::max<LONG>(size.cy, 1)));
    canvas.dc.reset(CreateCompatibleDC(like));
    if (!canvas.bitmap || !canvas.dc)
        return nullptr;
    SelectObject(canvas.dc.get(), canvas.bitmap.get());
    canvas.size = size;
    RECT all {0, 0, size.cx, size.cy};
    if (HBRUSH brush = ClassBrush(window))
        FillRect(canvas.dc.get(), &all, brush);
    scaled.canvas = std::move(canvas);
    return scaled.canvas->dc.get();
}

// The memory bitmap onto the window, each pixel an s-by-s block.
void Present(const ScaledWindow& scaled, HDC target)
{
    const Canvas& canvas = *scaled.canvas;
    const int before = SetStretchBltMode(target, COLORONCOLOR);
    StretchBlt(target, 0, 0, canvas.size.cx * scaled.scale, canvas.size.cy * scaled.scale, canvas.dc.get(), 0, 0,
               canvas.size.cx, canvas.size.cy, SRCCOPY);
    SetStretchBltMode(target, before);
}

// The DC of the window's canvas for drawing, the window's own DC kept
// until it is presented; nullptr when the window is shown as it is drawn.
HDC LendCanvas(HWND window, ScaledWindow* scaled, HDC real)
{
    if (!real || !scaled || scaled->child || scaled->scale == 1 || scaled->painting)
        return nullptr;
    HDC canvas = CanvasDc(window, *scaled, real);
    if (!canvas)
        return nullptr;
    scaled->painting = real;
    scaled->savedState = SaveDC(canvas);
    return canvas;
}

// The canvas back from drawing and shown on the window's own DC, which it
// gives back; nullptr when DC is not the window's lent canvas.
HDC TakeCanvasBack(ScaledWindow* scaled, HDC dc)
{
    if (!scaled || !scaled->painting || !scaled->canvas || scaled->canvas->dc.get() != dc)
        return nullptr;
    RestoreDC(dc, scaled->savedState);
    Present(*scaled, scaled->painting);
    return std::exchange(scaled->painting, nullptr);
}

// A mouse message's client place, in the screen's pixels, at 96 DPI.
LPARAM FramePlace(LPARAM lParam, int scale)
{
    const auto down = [scale](int value) { return value >= 0 ? value / scale : -((-value + scale - 1) / scale); };
    return MAKELPARAM(down(GET_X_LPARAM(lParam)), down(GET_Y_LPARAM(lParam)));
}

bool IsClientMouseMessage(UINT message)
{
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        return true;
    default:
        return false;
    }
}

// Gives the window its size at its scale, and its children theirs.
void Lay(HWND window, ScaledWindow& scaled, const RECT* suggested)
{
    const int s = scaled.scale;
    const LONG width = (scaled.frame.right - scaled.frame.left) * s;
    const LONG height = (scaled.frame.bottom - scaled.frame.top) * s;
    if (scaled.child) {
        SetWindowPos(window, nullptr, scaled.frame.left * s, scaled.frame.top * s, width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        return;
    }
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;
    int x = 0;
    int y = 0;
    if (suggested) {
        x = suggested->left;
        y = suggested->top;
    } else {
        flags |= SWP_NOMOVE;
    }
    SetWindowPos(window, nullptr, x, y, width, height, flags);
    for (auto& [other, entry] : Windows())
        if (entry.child && GetParent(other) == window) {
            entry.scale = s;
            Lay(other, entry, nullptr);
        }
    scaled.canvas.reset();
    InvalidateRect(window, nullptr, TRUE);
}

// A border of s pixels where the system would draw one of one.
void PaintBorder(HWND window, int scale)
{
    const WindowDc whole(window, true);
    HDC dc = whole.Get();
    if (!dc)
        return;
    RECT outer {};
    GetWindowRect(window, &outer);
    RECT edge {0, 0, outer.right - outer.left, outer.bottom - outer.top};
    HBRUSH frame = GetSysColorBrush(COLOR_WINDOWFRAME);
    for (int i = 0; i < scale; ++i) {
        FrameRect(dc, &edge, frame);
        InflateRect(&edge, -1, -1);
    }
}

LRESULT CALLBACK ScaledWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ScaledWindow* scaled = Find(window);
    if (!scaled)
        return DefWindowProcA(window, message, wParam, lParam);
    const WNDPROC original = scaled->original;
    switch (message) {
    case WM_NCCALCSIZE:
        if (scaled->bordered && scaled->scale > 1) {
            RECT* box =
                wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
            InflateRect(box, -scaled->scale, -scaled->scale);
            return 0;
        }
        break;
    case WM_NCPAINT:
        if (scaled->bordered && scaled->scale > 1) {
            PaintBorder(window, scaled->scale);
            return 0;
        }
        break;
    case WM_DPICHANGED:
        if (!scaled->child) {
            const int asked = AskedScale();
            scaled->scale = asked ? asked : ScaleOfDpi(HIWORD(wParam));
            Lay(window, *scaled, reinterpret_cast<const RECT*>(lParam));
            return 0;
        }
        break;
    case WM_NCDESTROY: {
        const LRESULT result = CallWindowProcA(original, window, message, wParam, lParam);
        Windows().erase(window);
        return result;
    }
    default:
        // The program's code hit-tests its client area at 96 DPI.
        if (IsClientMouseMessage(message) && !scaled->child && scaled->scale > 1)
            return CallWindowProcA(original, window, message, wParam, FramePlace(lParam, scaled->scale));
        break;
    }
    return CallWindowProcA(original, window, message, wParam, lParam);
}

void Track(HWND window, bool child, DWORD style, RECT frame, int scale)
{
    ScaledWindow& scaled = Windows()[window];
    scaled = ScaledWindow {};
    scaled.child = child;
    scaled.bordered = (style & WS_BORDER) && !(style & WS_DLGFRAME);
    scaled.scale = scale;
    scaled.frame = frame;
    scaled.original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ScaledWindowProc));
}

} // namespace

int ScaleOfDpi(UINT dpi)
{
    const int scale = static_cast<int>((dpi * 2 + 96) / 192);
    return std::clamp(scale, 1, kMostScale);
}

int WindowScale(HWND hWnd)
{
    const ScaledWindow* scaled = Find(hWnd);
    return scaled ? scaled->scale : 1;
}

HWND CreateWindowEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y, int nWidth,
                    int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam)
{
    const RECT frame {X, Y, X + nWidth, Y + nHeight};
    if (dwStyle & WS_CHILD) {
        const ScaledWindow* parent = Find(hWndParent);
        const int s = parent ? parent->scale : 1;
        HWND window = CreateWindowExA(dwExStyle, lpClassName, lpWindowName, dwStyle, X * s, Y * s, nWidth * s,
                                      nHeight * s, hWndParent, hMenu, hInstance, lpParam);
        if (window && parent) {
            Track(window, true, dwStyle, RECT {frame.left, frame.top, frame.right, frame.bottom}, s);
            if (s > 1)
                SetWindowPos(window, nullptr, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        }
        return window;
    }
    // Made hidden at its 96-DPI size, where it takes the DPI of the monitor
    // it lands on; then given its size at that scale and shown.
    HWND window = CreateWindowExA(dwExStyle, lpClassName, lpWindowName, dwStyle & ~WS_VISIBLE, X, Y, nWidth, nHeight,
                                  hWndParent, hMenu, hInstance, lpParam);
    if (!window)
        return nullptr;
    Track(window, false, dwStyle, RECT {0, 0, nWidth, nHeight}, ScaleOfWindow(window));
    ScaledWindow* scaled = Find(window);
    if (scaled->scale > 1)
        Lay(window, *scaled, nullptr);
    if (dwStyle & WS_VISIBLE)
        ShowWindow(window, SW_SHOW);
    return window;
}

HWND CreateWindow(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y, int nWidth, int nHeight,
                  HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam)
{
    return CreateWindowEx(0, lpClassName, lpWindowName, dwStyle, X, Y, nWidth, nHeight, hWndParent, hMenu, hInstance,
                          lpParam);
}

HICON LoadIcon(HINSTANCE hInstance, LPCSTR lpIconName)
{
    // The icon's own 32-pixel picture, not one the system's DPI scaled.
    if (hInstance && IS_INTRESOURCE(lpIconName))
        if (HANDLE icon = LoadImageA(hInstance, lpIconName, IMAGE_ICON, kAppIconSize, kAppIconSize, LR_DEFAULTCOLOR))
            return static_cast<HICON>(icon);
    return LoadIconA(hInstance, lpIconName);
}

namespace odelix_scaled {

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint)
{
    HDC real = ::BeginPaint(hWnd, lpPaint);
    ScaledWindow* scaled = Find(hWnd);
    HDC canvas = LendCanvas(hWnd, scaled, real);
    if (!canvas)
        return real;
    // The part to paint, at 96 DPI, erased as the system erased it on the
    // screen.
    const int s = scaled->scale;
    RECT& part = lpPaint->rcPaint;
    part = RECT {part.left / s, part.top / s, (part.right + s - 1) / s, (part.bottom + s - 1) / s};
    if (HBRUSH brush = ClassBrush(hWnd))
        FillRect(canvas, &part, brush);
    return canvas;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint)
{
    // The PAINTSTRUCT holds the window's own DC, which EndPaint ends.
    ScaledWindow* scaled = Find(hWnd);
    if (scaled && scaled->painting && lpPaint && lpPaint->hdc == scaled->painting && scaled->canvas)
        TakeCanvasBack(scaled, scaled->canvas->dc.get());
    return ::EndPaint(hWnd, lpPaint);
}

HDC GetDC(HWND hWnd)
{
    HDC real = ::GetDC(hWnd);
    HDC canvas = LendCanvas(hWnd, Find(hWnd), real);
    return canvas ? canvas : real;
}

int ReleaseDC(HWND hWnd, HDC hDC)
{
    HDC real = TakeCanvasBack(Find(hWnd), hDC);
    return ::ReleaseDC(hWnd, real ? real : hDC);
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect)
{
    if (!::GetClientRect(hWnd, lpRect))
        return FALSE;
    if (const ScaledWindow* scaled = Find(hWnd)) {
        lpRect->right /= scaled->scale;
        lpRect->bottom /= scaled->scale;
    }
    return TRUE;
}

HGDIOBJ GetStockObject(int i)
{
    if ((i != SYSTEM_FONT && i != ANSI_VAR_FONT) || SystemDpi() == 96)
        return ::GetStockObject(i);
    // The stock font made anew at the size it has at 96 DPI (its height
    // and width there, as Windows and Wine give them; the system does not
    // scale every stock font's description alike); kept for the program's
    // life, as stock objects are.
    static std::map<int, UniqueGdiObject> fonts;
    UniqueGdiObject& font = fonts[i];
    if (!font) {
        LOGFONTA description {};
        if (GetObjectA(::GetStockObject(i), sizeof description, &description) != sizeof description)
            return ::GetStockObject(i);
        description.lfHeight = i == SYSTEM_FONT ? kSystemFontHeight : kAnsiVarFontHeight;
        description.lfWidth = i == SYSTEM_FONT ? kSystemFontWidth : 0;
        font.reset(CreateFontIndirectA(&description));
        if (!font)
            return ::GetStockObject(i);
    }
    return font.get();
}

BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon)
{
    // At the icon's own size, where DrawIcon takes the system's.
    return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL);
}

} // namespace odelix_scaled
