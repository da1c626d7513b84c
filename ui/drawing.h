// The drawing rules both faces follow: a colour sets the pen and the text
// colour; boxes cover both corners; runs of lines leave out end points;
// centred text.
#pragma once

#include <string>

#include "platform/api/win_api.h"

inline constexpr COLORREF kBlack = RGB(0, 0, 0);
inline constexpr COLORREF kWhite = RGB(255, 255, 255);
inline constexpr COLORREF kGrey = RGB(127, 127, 127);
inline constexpr COLORREF kLightGrey = RGB(192, 192, 192);

// A device context with one colour in force at a time; gives back the pen
// it replaced when it goes.
class FaceCanvas {
public:
    explicit FaceCanvas(HDC dc);
    ~FaceCanvas();
    FaceCanvas(const FaceCanvas&) = delete;
    FaceCanvas& operator=(const FaceCanvas&) = delete;

    HDC Dc() const { return dc_; }
    void SetColour(COLORREF colour);
    // The rectangle from (x1, y1) to (x2, y2), both included, outlined and
    // filled white.
    void FilledBox(int x1, int y1, int x2, int y2);
    // Sets the start point, then draws to each further point in turn.
    void PointAndLines(std::initializer_list<POINT> points);
    // Text centred on a reference width at y; an empty text draws nothing.
    void CentredText(const std::string& text, int referenceWidth, int y);

private:
    HDC dc_;
    HPEN pen_ = nullptr;
    HGDIOBJ originalPen_ = nullptr;
    COLORREF colour_ = kBlack;
};

// The white sunken panel of a window of outer size width by height.
void DrawPanel(FaceCanvas& canvas, int width, int height);

// The text's width in the font selected into dc.
int TextWidth(HDC dc, const std::string& text);
