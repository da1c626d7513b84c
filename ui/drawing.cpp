/*
 * Draws with GDI through a canvas that carries one colour at a time, as pen and text colour alike.
 * SetColour makes a pen that the canvas owns, and what is drawn after it uses that pen until the
 * next SetColour. The destructor selects the caller's pen again, so the device context must
 * outlive the canvas.
 */
#include "ui/drawing.h"

namespace {

// The rectangle's outline in the current pen, both corners included.
void HollowBox(HDC dc, int x1, int y1, int x2, int y2)
{
    HGDIOBJ previous = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // GDI leaves out the right and bottom edges, hence the added one: for x2 = 389 it gets 390 and
    // draws column 389.
    Rectangle(dc, x1, y1, x2 + 1, y2 + 1);
    SelectObject(dc, previous);
}

} // namespace

FaceCanvas::FaceCanvas(HDC dc) : dc_(dc)
{
    originalPen_ = SelectObject(dc_, GetStockObject(BLACK_PEN));
    SetTextColor(dc_, kBlack);
}

FaceCanvas::~FaceCanvas()
{
    SelectObject(dc_, originalPen_);
    if (pen_)
        DeleteObject(pen_);
}

void FaceCanvas::SetColour(COLORREF colour)
{
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    // The new pen goes in before the old one is deleted, as GDI does not delete a pen that is
    // still selected.
    SelectObject(dc_, pen);
    if (pen_)
        DeleteObject(pen_);
    pen_ = pen;
    colour_ = colour;
    SetTextColor(dc_, colour);
}

void FaceCanvas::FilledBox(int x1, int y1, int x2, int y2)
{
    HGDIOBJ previous = SelectObject(dc_, GetStockObject(WHITE_BRUSH));
    Rectangle(dc_, x1, y1, x2 + 1, y2 + 1);
    SelectObject(dc_, previous);
}

void FaceCanvas::PointAndLines(std::initializer_list<POINT> points)
{
    if (points.size() == 0)
        return;
    const POINT start = *points.begin();
    SetPixel(dc_, start.x, start.y, colour_);
    MoveToEx(dc_, start.x, start.y, nullptr);
    for (auto point = points.begin() + 1; point != points.end(); ++point)
        LineTo(dc_, point->x, point->y);
}

void FaceCanvas::CentredText(const std::string& text, int referenceWidth, int y)
{
    if (text.empty())
        return;
    const int x = (referenceWidth - TextWidth(dc_, text)) / 2;
    TextOut(dc_, x, y, text.data(), static_cast<int>(text.size()));
}

void DrawPanel(FaceCanvas& canvas, int width, int height)
{
    canvas.SetColour(kWhite);
    canvas.FilledBox(10, 40, width - 11, height - 11);
    canvas.SetColour(kGrey);
    canvas.PointAndLines({{11, height - 11}, {11, 41}, {width - 11, 41}});
    // Black comes last, over the grey line's start on the bottom edge, (11, 329) in a 400 by 340
    // window, and stays in force for the caller.
    canvas.SetColour(kBlack);
    HollowBox(canvas.Dc(), 10, 40, width - 11, height - 11);
}

int TextWidth(HDC dc, const std::string& text)
{
    SIZE extent {};
    GetTextExtentPoint(dc, text.data(), static_cast<int>(text.size()), &extent);
    return extent.cx;
}
