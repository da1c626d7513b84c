/*
 * Draws the main window from state.faceLines: entry 0 is the title, 1 the subtitle and 2 to 4 the
 * message lines in the panel. ShowProgress and ShowBatchResult store their texts there first, so a
 * later full paint shows the same message. Progress is drawn straight into the window without
 * waiting for a paint message, while a batch result invalidates the window and has it painted at
 * once.
 */
#include "ui/main_face.h"

#include "platform/common/file_names.h"
#include "ui/drawing.h"
#include "ui/text_catalogue.h"
#include "ui/text_table.h"

namespace {

constexpr int kIconX = 11;
constexpr int kIconY = 5;
constexpr int kTitleY = 4;
constexpr int kSubtitleY = 20;
constexpr int kMessageLineY[3] = {50, 70, 90};
constexpr std::size_t kShortHead = 4;
constexpr std::size_t kShortTail = 7;

void DrawMessageLines(FaceCanvas& canvas, const AppState& state, int referenceWidth)
{
    for (int line = 0; line < 3; ++line)
        canvas.CentredText(state.faceLines[std::size_t(2 + line)], referenceWidth, kMessageLineY[line]);
}

// Blanks the inside of the panel and draws the message lines on it, in
// SYSTEM_FONT, which the caller has selected.
void RedrawMessageLines(HDC dc, const AppState& state, int right, int bottom, int referenceWidth)
{
    // The canvas ends with this function, so its pen is out of the device context before
    // ShowProgress releases it.
    FaceCanvas canvas(dc);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, kWhite);
    canvas.SetColour(kWhite);
    // Starts at (12, 42), just inside the panel's black frame at (10, 40) and its grey line at
    // (11, 41), so both survive. Pen and fill are both white, so no outline shows.
    canvas.FilledBox(12, 42, right, bottom);
    canvas.SetColour(kBlack);
    DrawMessageLines(canvas, state, referenceWidth);
}

std::string ShortenedName(HDC dc, const std::string& name, int limit = kProgressNameLimit)
{
    if (TextWidth(dc, name) < limit)
        return name;
    // Keeps the first four and last seven bytes, so the extension stays visible: "Yesterday.mid"
    // becomes "Yest~day.mid". The result is not measured again.
    const std::string head = name.substr(0, kShortHead);
    const std::string tail = name.size() > kShortTail ? name.substr(name.size() - kShortTail) : name;
    return head + "~" + tail;
}

// " 42 %" in German, " 42%" in English.
std::string ShareText(const AppState& state, int share)
{
    std::string text = " ";
    text += std::to_string(share);
    text += CatalogueText(Phrase::ShareSign, state.language);
    return text;
}

} // namespace

void PaintMainFace(const AppState& state, HDC dc)
{
    const int width = state.windowWidth;
    const int height = state.windowHeight;
    FaceCanvas canvas(dc);
    DrawIcon(dc, kIconX, kIconY, state.appIcon);
    // Title and subtitle stand on the window's background, the message lines on the white panel,
    // hence the change to OPAQUE before the panel.
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    canvas.SetColour(kBlack);
    canvas.CentredText(state.faceLines[0], width, kTitleY);
    SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    canvas.CentredText(state.faceLines[1], width, kSubtitleY);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, kWhite);
    DrawPanel(canvas, width, height);
    DrawMessageLines(canvas, state, width);
    // The outer edge lies under the border, outside the client area.
    canvas.PointAndLines({{1, height - 1}, {width - 1, height - 1}, {width - 1, 1}});
}

void ShowProgress(AppState& state, const std::string& path, int share)
{
    const auto separator = LastSeparator(path);
    const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    HDC dc = GetDC(state.mainWindow);
    // Selected before any measuring, as TextWidth goes by the font in the device context. Without
    // a device context the name is stored unshortened for the next paint.
    if (dc)
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
    state.faceLines[2].clear();
    // The share takes its room from the name, so that the line stays inside
    // the panel.
    const std::string shareText = share >= 0 ? ShareText(state, share) : std::string();
    // A share text 30 pixels wide leaves 221 - 30 = 191 for the name. A negative share means none
    // is shown, and the name gets the full limit.
    const int limit = kProgressNameLimit - (dc && share >= 0 ? TextWidth(dc, shareText) : 0);
    state.faceLines[3] = kProgressWord + (dc ? ShortenedName(dc, name, limit) : name) + shareText;
    state.faceLines[4].clear();
    if (!dc)
        return;
    RECT client {};
    GetClientRect(state.mainWindow, &client);
    RedrawMessageLines(dc, state, client.right - 13, client.bottom - 13, client.right);
    ReleaseDC(state.mainWindow, dc);
}

void ShowBatchResult(AppState& state, int convertedCount)
{
    // With nothing converted, the drop hints replace the last progress line.
    if (convertedCount >= 1) {
        const auto summary = ConvertedSummary(state, convertedCount);
        for (std::size_t line = 0; line < 3; ++line)
            state.faceLines[2 + line] = summary[line];
    } else {
        state.faceLines[2] = Text(state, TextRow::DropHint1);
        state.faceLines[3] = Text(state, TextRow::DropHint2);
        state.faceLines[4] = Text(state, TextRow::DropHint3);
    }
    // The whole face again: a progress line wider than the panel reached
    // over its frame, where the panel's redraw would leave it.
    InvalidateRect(state.mainWindow, nullptr, TRUE);
    // Paints now instead of when the message queue runs empty.
    UpdateWindow(state.mainWindow);
}
