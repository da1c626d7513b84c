// MessageBox: a small modal window with a caption, the text and an OK
// button, drawn as Windows 9x draws one.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/api/win_api.h"
#include "platform/linux/window/screen_scale.h"
#include "platform/linux/window/window_objects.h"

namespace platform {
namespace {

// These sizes are in frame pixels; ToScreen converts them where they meet screen coordinates.
// Painting, hit testing and layout share them.
constexpr int kCaptionHeight = 18;
constexpr int kMargin = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kMinimumTextWidth = 120;
constexpr int kOkButtonId = IDOK;
constexpr COLORREF kCaptionColor = RGB(0, 0, 128);

// Lives on the stack of MessageBox for as long as its modal loop runs; setting `done` ends that
// loop.
struct BoxState {
    std::vector<std::string> lines;
    bool done = false;
};

// Lets the window procedure find the state of its box. The pointers own nothing, so an entry must
// be erased before its MessageBox call returns. Keying by window lets several boxes be open at
// once.
std::map<HWND, BoxState*>& OpenBoxes()
{
    static std::map<HWND, BoxState*> boxes;
    return boxes;
}

// A carriage return, a line feed, or the two together end a line.
std::vector<std::string> SplitLines(const std::string& text)
{
    // Starting with one line means the result is never empty: "" gives one empty line, and "a\r\n"
    // gives "a" and an empty one.
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

// Without a font each width is 0, so nothing is wrapped.
int WidthOf(StockFontKind kind, const std::string& text)
{
    const FontFace* font = StockFontFace(kind);
    return font ? font->TextWidth(text) : 0;
}

// Breaks a line wider than `limit` pixels at its blanks, and a word wider
// than that between its characters, as Windows wraps a message box's text.
void WrapLine(const std::string& line, int limit, std::vector<std::string>& out)
{
    // Words are gathered in `current` while they fit. One that does not fit sends `current` out
    // and starts the next line, and is cut only if it is too wide by itself.
    std::string current;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t blank = line.find(' ', at);
        const std::size_t end = blank == std::string::npos ? line.size() : blank;
        const std::string word = line.substr(at, end - at);
        const std::string joined = current.empty() ? word : current + ' ' + word;
        if (WidthOf(StockFontKind::AnsiVariable, joined) <= limit) {
            current = joined;
        } else {
            if (!current.empty())
                out.push_back(current);
            current.clear();
            for (char c : word) {
                // The check for empty gives each piece at least one character, even when that
                // character alone is wider than the limit.
                if (!current.empty() && WidthOf(StockFontKind::AnsiVariable, current + c) > limit) {
                    out.push_back(current);
                    current.clear();
                }
                current += c;
            }
        }
        // Steps over the blank; after the last word this passes the end and stops the loop.
        at = end + 1;
    }
    out.push_back(current);
}

// Lines that fit bypass WrapLine, which would drop their leading blanks.
std::vector<std::string> Wrapped(const std::vector<std::string>& lines, int limit)
{
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        if (WidthOf(StockFontKind::AnsiVariable, line) <= limit)
            out.push_back(line);
        else
            WrapLine(line, limit, out);
    }
    return out;
}

// MessageBox sizes the box with this and PaintBox steps by it, so both must use the same value.
int LineHeight()
{
    const FontFace* font = StockFontFace(StockFontKind::AnsiVariable);
    return font ? font->Metrics().height : 13;
}

void PaintBox(HWND window, const BoxState& state)
{
    PAINTSTRUCT paint {};
    HDC dc = BeginPaint(window, &paint);
    RECT client {};
    GetClientRect(window, &client);

    // A raised frame inside the black border.
    HPEN highlight = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HPEN shadow = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HGDIOBJ previousPen = SelectObject(dc, highlight);
    // LineTo leaves out its end point, so the lines run one pixel past the edge: to `client.right`
    // here and to -1 for the shadow.
    MoveToEx(dc, 0, client.bottom - 1, nullptr);
    LineTo(dc, 0, 0);
    LineTo(dc, client.right, 0);
    SelectObject(dc, shadow);
    MoveToEx(dc, 0, client.bottom - 1, nullptr);
    LineTo(dc, client.right - 1, client.bottom - 1);
    LineTo(dc, client.right - 1, -1);

    HBRUSH caption = CreateSolidBrush(kCaptionColor);
    const RECT bar {2, 2, client.right - 2, 2 + kCaptionHeight};
    FillRect(dc, &bar, caption);
    DeleteObject(caption);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    const FontFace* system = StockFontFace(StockFontKind::System);
    // Centres the text in the bar: a font 16 high starts at 2 + (18 - 16) / 2 = 3.
    const int captionTextY = 2 + (kCaptionHeight - (system ? system->Metrics().height : 16)) / 2;
    TextOut(dc, 6, captionTextY, window->text.data(), static_cast<int>(window->text.size()));

    SetTextColor(dc, RGB(0, 0, 0));
    SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    int y = 2 + kCaptionHeight + kMargin;
    for (const std::string& line : state.lines) {
        TextOut(dc, kMargin + 2, y, line.data(), static_cast<int>(line.size()));
        y += LineHeight();
    }
    // The first pen goes back in before the two made here are deleted, as a pen must not be
    // deleted while selected.
    SelectObject(dc, previousPen);
    DeleteObject(highlight);
    DeleteObject(shadow);
    EndPaint(window, &paint);
}

} // namespace

// Return, Escape, Space, the button and WM_CLOSE only set `done`; MessageBox destroys the window
// after its loop. Passing WM_CLOSE on to DefWindowProc would destroy it while MessageBox still
// uses it.
LRESULT MessageBoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto found = OpenBoxes().find(window);
    BoxState* state = found == OpenBoxes().end() ? nullptr : found->second;
    switch (message) {
    case WM_PAINT:
        // A box without a state falls through to DefWindowProc, whose BeginPaint and EndPaint
        // still validate it.
        if (!state)
            break;
        PaintBox(window, *state);
        return 0;
    case WM_NCHITTEST: {
        RECT r {};
        GetWindowRect(window, &r);
        const int y = GET_Y_LPARAM(lParam);
        // The band is the border, the frame and the bar, 1 + 2 + 18 frame pixels, scaled because
        // `r` and `y` are in screen pixels. HTCAPTION makes DefWindowProc drag the box.
        if (y >= r.top && y < r.top + ToScreen(3 + kCaptionHeight))
            return HTCAPTION;
        break;
    }
    case WM_KEYDOWN:
        if (state && (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_SPACE))
            state->done = true;
        return 0;
    case WM_COMMAND:
        if (state && LOWORD(wParam) == kOkButtonId)
            state->done = true;
        return 0;
    case WM_CLOSE:
        if (state)
            state->done = true;
        return 0;
    default:
        break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

} // namespace platform

// The style argument is ignored. The result is IDOK however the box was ended, or 0 if its window
// could not be created.
int MessageBox(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT)
{
    using namespace platform;
    BoxState state;
    // Five eighths of the screen at most, as Windows keeps its boxes.
    const int widest = std::max(kMinimumTextWidth, ToFrame(GetSystemMetrics(SM_CXSCREEN)) * 5 / 8);
    state.lines = Wrapped(SplitLines(lpText ? lpText : ""), widest);
    const std::string caption = lpCaption ? lpCaption : "Error";

    int textWidth = kMinimumTextWidth;
    for (const std::string& line : state.lines)
        textWidth = std::max(textWidth, WidthOf(StockFontKind::AnsiVariable, line));
    const int textHeight = LineHeight() * static_cast<int>(state.lines.size());
    // The widest of text, button and caption decides. With the shortest text, 120 + 24 + 4 = 148
    // beats the button's 99.
    const int clientWidth = std::max({textWidth + 2 * kMargin + 4, kButtonWidth + 2 * kMargin,
                                      WidthOf(StockFontKind::System, caption) + 2 * kMargin + 8});
    const int buttonTop = 2 + kCaptionHeight + kMargin + textHeight + kMargin;
    const int clientHeight = buttonTop + kButtonHeight + kMargin - 2;
    // One pixel of border on each side.
    const int width = clientWidth + 2;
    const int height = clientHeight + 2;

    // Centred over the owner, kept on the screen (in screen pixels).
    const bool owned = IsLiveWindow(hWnd);
    // Without an owner the whole screen stands in, which centres the box there.
    RECT over {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    HWND owner = owned ? TopLevelOf(hWnd) : nullptr;
    if (owner)
        GetWindowRect(owner, &over);
    const int screenWidth = ToScreen(width);
    const int screenHeight = ToScreen(height);
    int x = over.left + (over.right - over.left - screenWidth) / 2;
    int y = over.top + (over.bottom - over.top - screenHeight) / 2;
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow; a
    // box wider than the screen starts at 0.
    x = std::clamp(x, 0, std::max(0, GetSystemMetrics(SM_CXSCREEN) - screenWidth));
    y = std::clamp(y, 0, std::max(0, GetSystemMetrics(SM_CYSCREEN) - screenHeight));

    // The owner takes no input (and no drop) from before the box appears.
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (owner)
        EnableWindow(owner, FALSE);
    const DWORD exStyle = owner && owner->topmost ? WS_EX_TOPMOST : 0;
    HWND box = CreateWindowEx(exStyle, "#32770", caption.c_str(), WS_POPUP | WS_BORDER | WS_CLIPCHILDREN, x, y, width,
                              height, owner, nullptr, nullptr, nullptr);
    if (!box) {
        // Only an owner that was enabled before is enabled again, so one already disabled by
        // something else stays so.
        if (owner && ownerWasEnabled)
            EnableWindow(owner, TRUE);
        return 0;
    }
    // Registered before the box is shown, so its painting finds the lines.
    OpenBoxes()[box] = &state;
    // For a child window the menu argument carries its id, which WM_COMMAND brings back in the low
    // word.
    CreateWindow("BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_BORDER, (clientWidth - kButtonWidth) / 2, buttonTop,
                 kButtonWidth, kButtonHeight, box, reinterpret_cast<HMENU>(std::intptr_t(kOkButtonId)), nullptr,
                 nullptr);
    ShowWindow(box, SW_SHOW);
    SetActiveWindow(box);
    BringWindowToTop(box);

    // Returns once `done` is set, or on WM_QUIT, which it posts again for the program's own loop.
    RunModalLoop(state.done);
    if (owner && ownerWasEnabled)
        EnableWindow(owner, TRUE);
    // Erased first, so messages sent during the destruction find no state.
    OpenBoxes().erase(box);
    DestroyWindow(box);
    if (owner) {
        SetActiveWindow(owner);
        BringWindowToTop(owner);
    }
    return IDOK;
}
