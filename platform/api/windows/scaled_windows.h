// The program's windows on a screen of a higher DPI, as on Linux: each one
// drawn at 96 DPI, exactly as at 96 DPI, and shown with each of its pixels
// as an s-by-s block of the screen, s the whole-number scale of the
// monitor it is on (the nearest whole number to its DPI / 96, 1.5 rounding
// up; ODELIX_SCALE=1 to 4 in the environment overrides it).
//
// The program is per-monitor DPI aware (resources/odelix.manifest): places
// and window sizes are the screen's own pixels, as GetWindowRect,
// GetSystemMetrics and the mouse messages give them, and the place stored
// in WIN.INI means the same at every scale.  What it draws stays at 96 DPI:
//
//   CreateWindowEx, CreateWindow  take the 96-DPI size (and a child's place
//                                 in its parent); the window is s times as
//                                 large, its border s pixels wide, and
//                                 follows WM_DPICHANGED to another monitor
//   BeginPaint, EndPaint,         give a 96-DPI memory bitmap of the client
//   GetDC, ReleaseDC              area, which EndPaint and ReleaseDC
//                                 stretch onto the window (StretchBlt,
//                                 COLORONCOLOR: whole blocks, never blurred)
//   GetClientRect                 the client area at 96 DPI
//   GetStockObject                SYSTEM_FONT and ANSI_VAR_FONT at their
//                                 96-DPI size, whatever the system's DPI
//   LoadIcon, DrawIcon            the icon's 32-pixel picture, drawn at 32
//
// and the mouse messages of the client area (WM_MOUSEMOVE, the button
// messages) reach the window procedure with their place at 96 DPI, as the
// face is hit-tested; the non-client ones (WM_NCHITTEST, WM_NCRBUTTONDOWN)
// keep the screen's pixels, as TrackPopupMenu and the window's place take
// them.  Menus and message boxes are the system's, which scales them itself.
//
// The renamed services that are functions in the system's headers are
// macros over odelix_scaled:: for the program's code; the layer itself
// calls the system's with ::.
// Without GetDpiForWindow (Windows 7, older Wine) the scale is 1.
#pragma once

#include <windows.h>

#undef CreateWindowEx
#undef CreateWindow
#undef LoadIcon

HWND CreateWindowEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y, int nWidth,
                    int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam);
HWND CreateWindow(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y, int nWidth, int nHeight,
                  HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam);
HICON LoadIcon(HINSTANCE hInstance, LPCSTR lpIconName);

// The system declares these as functions of their own names; ours take
// their place by name.
namespace odelix_scaled {
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
HDC GetDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hDC);
BOOL GetClientRect(HWND hWnd, LPRECT lpRect);
HGDIOBJ GetStockObject(int i);
BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
} // namespace odelix_scaled

#ifndef ODELIX_SCALED_WINDOWS_IMPLEMENTATION
#define BeginPaint odelix_scaled::BeginPaint
#define EndPaint odelix_scaled::EndPaint
#define GetDC odelix_scaled::GetDC
#define ReleaseDC odelix_scaled::ReleaseDC
#define GetClientRect odelix_scaled::GetClientRect
#define GetStockObject odelix_scaled::GetStockObject
#define DrawIcon odelix_scaled::DrawIcon
#endif

// The scale a window is shown at (1 for a window this layer did not make).
int WindowScale(HWND hWnd);
// The scale of a DPI: the nearest whole number to dpi / 96, at least 1.
int ScaleOfDpi(UINT dpi);
