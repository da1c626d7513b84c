// The objects behind the window system's handles.  Internal to platform/.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/win_user.h"
#include "platform/linux/raster/font_face.h"
#include "platform/linux/raster/pixel_target.h"
#include "platform/linux/window/display_backend.h"

enum class GdiObjectKind { Brush, Pen, Font };

struct HGDIOBJ__ {
    GdiObjectKind kind = GdiObjectKind::Brush;
    bool stock = false;
    bool hollow = false; // the null brush and the null pen draw nothing
    COLORREF color = 0;
    platform::StockFontKind font = platform::StockFontKind::System;
};

struct WindowClass {
    std::string name;
    WNDPROC proc = nullptr;
    HBRUSH background = nullptr;
    HICON icon = nullptr;
};

struct HWND__ {
    WindowClass* windowClass = nullptr;
    WNDPROC proc = nullptr;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr; // owner for a top-level window
    bool child = false;
    std::vector<HWND> children;
    int id = 0;
    // Top-level: its place on the screen (screen pixels) and its frame's
    // size (frame pixels: on the screen each is a block of WindowScale());
    // child: its box in the parent's client area (frame pixels).
    RECT rect {};
    bool enabled = true;
    bool visible = false;
    bool topmost = false;
    bool acceptFiles = false;
    // GWLP_USERDATA.
    LONG_PTR userData = 0;
    // The part that needs painting, in client coordinates.
    bool updatePending = false;
    bool erasePending = false;
    RECT update {};
    // A push button held down by the mouse.
    bool pressed = false;
    bool tracking = false;
    // Top-level windows draw into a frame of their own, border included.
    platform::SurfaceId surface = 0;
    std::vector<std::uint32_t> frame;
};

struct HDC__ {
    HWND window = nullptr;
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ font = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF backgroundColor = RGB(255, 255, 255);
    int backgroundMode = OPAQUE;
    POINT position {};
    // Where the client area's (0, 0) lies in the top-level frame.
    int originX = 0;
    int originY = 0;
    platform::PixelTarget target;
};

struct HICON__ {
    // The picture DrawIcon draws.
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::vector<bool> opaque;
    // Every size the desktop may show, 0xAARRGGBB.
    std::vector<platform::IconPicture> sizes;
};

struct MenuItem {
    UINT flags = MF_STRING; // kind (MF_SEPARATOR, MF_POPUP) and state (MF_GRAYED, MF_CHECKED, MF_DEFAULT)
    UINT_PTR id = 0;
    HMENU submenu = nullptr;
    std::string text;
};

struct HMENU__ {
    bool popup = false;
    std::vector<MenuItem> items;
};

struct HDROP__ {
    std::vector<std::string> files;
};

namespace platform {

// The live window objects; a handle not listed here is not a window.
bool IsLiveWindow(HWND window);
// The top-level window a window belongs to.
HWND TopLevelOf(HWND window);
// The window's client area in its top-level frame's coordinates.
RECT ClientBoxInFrame(HWND window);
// Sends the frame of a top-level window to the display.
void PresentFrame(HWND topLevel);
// A device context for the client area of a window, clipped as Windows
// clips it (children cut out when the window has WS_CLIPCHILDREN).
std::unique_ptr<HDC__> MakeClientDC(HWND window);
// The open device context behind a handle; null when it is not one.
HDC__* LookUpDC(HDC dc);
// The display, opened on first use; null when there is none.
const DisplayBackend* Display();
// The stock font a device context draws with.
const FontFace* FontOf(const HDC__& dc);
// The text colour as a frame pixel.
std::uint32_t FramePixel(COLORREF color);
// Registers the predefined classes ("BUTTON" and the message box's).
void RegisterSystemClasses();
LRESULT ButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT MessageBoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The top-level window whose surface this is; null when none.
HWND WindowOfSurface(SurfaceId surface);
// Top-level windows, in the order they were made.
const std::vector<HWND>& TopLevelWindows();
// The pictures of an icon the desktop may show, each with its
// transparency as alpha; empty when the handle is not an icon.
std::vector<IconPicture> IconPictures(HICON icon);
// Keeps a dropped batch of names until DragFinish.
HDROP RegisterDrop(std::unique_ptr<HDROP__> drop);
// Tells the display whether a top-level window takes dropped files now:
// only while it accepts them and is enabled (a modal box disables it).
void UpdateDropTarget(HWND topLevel);
// Forgets the queued messages of a window that is going away.
void DiscardMessagesFor(HWND window);
// Draws the border of a window that has one, outside its client area.
void DrawNonClient(HWND window);
// Runs message handling until *done is set (modal loops).
void RunModalLoop(const bool& done);
// Turns one display event into the messages it makes, as the queue does.
void RouteDisplayEvent(const BackendEvent& event);
// Paints every window that waits for it (modal loops that take their own
// input).
void PaintPendingWindows();
// The live menu behind a handle; null when it is not one.
HMENU__* LookUpMenu(HMENU menu);
// The window that takes keyboard input.
HWND ActiveWindow();
void SetActiveWindow(HWND window);
// This process's top-level window of the class (and title, unless nullptr).
HWND FindLocalWindow(LPCSTR className, LPCSTR title);

// Other processes of the program (instance_socket.cpp).  While this process
// owns a named mutex, its first top-level window of a class of the
// program's own opens the user's instance socket, until that window goes;
// made before the mutex was owned, it opens the socket once it is.
void ListenForOtherInstances(HWND topLevel);
void StopListeningFor(HWND window);
// Answers the requests waiting on the socket, without waiting for more.
// Opens it first if the mutex has been taken since the window was made.
void ServeOtherInstances();
// A handle for the window of the class (and title) in the process that
// listens on the socket; nullptr when none listens.  Never a live window.
HWND FindRemoteWindow(LPCSTR className, LPCSTR title);
bool IsRemoteWindow(HWND window);
// Sends WM_COPYDATA to such a window, waiting at most `timeout`
// milliseconds; `answered` tells whether its answer came.
LRESULT SendToRemoteWindow(HWND window, UINT message, LPARAM lParam, DWORD timeout, bool& answered);
// How long SendMessage waits for another process's window.
DWORD RemoteSendBound();

} // namespace platform
