// What the main window shows: the face at start-up, the progress line, the
// batch result and the repaint after a language switch, read pixel by pixel.
#include <gtest/gtest.h>

#include "tests/support/window_mode.h"
#include "ui/language.h"
#include "ui/main_face.h"
#include "ui/text_table.h"

using platform::StockFontKind;

namespace {

// The border takes one pixel at each side, so the client area is 310 - 2 = 308 wide. A text
// centred on 310 sits one pixel further right than the same text centred on 308, which is why each
// check names the width it expects.
constexpr int kWidth = 310;
constexpr int kClientWidth = 308;
// Top rows of the panel's three text lines, in client coordinates. The middle one, at 70, shows
// state.faceLines[3].
constexpr int kLineY[3] = {50, 70, 90};

class MainFaceTest : public WindowModeTest {
protected:
    // An empty string means that the line must be blank, not that it goes unchecked. A failed
    // ASSERT_EQ leaves only this helper, so the calling test still runs on. All three lines are
    // compared with one picture, taken at the start.
    void ExpectMessageLines(const std::string& a, const std::string& b, const std::string& c, int referenceWidth)
    {
        const Picture face = Face();
        const std::string lines[3] = {a, b, c};
        for (int i = 0; i < 3; ++i) {
            if (lines[i].empty()) {
                // Columns 12 to 295 are the client width less 12 pixels at each side, and the band
                // is 16 rows deep. The + 1 steps over the border, from client to picture
                // coordinates.
                for (int x = 12; x < 296; ++x)
                    for (int y = kLineY[i]; y < kLineY[i] + 16; ++y)
                        ASSERT_EQ(face.At(x + 1, y + 1), kPixelWhite) << "line " << i + 3 << " at " << x << "," << y;
                continue;
            }
            EXPECT_EQ(TextMismatches(face, CentredX(lines[i], StockFontKind::System, referenceWidth), kLineY[i],
                                     lines[i], StockFontKind::System, kPixelBlack, kPixelWhite),
                      0)
                << lines[i];
        }
    }
};

TEST_F(MainFaceTest, StartUpShowsIconTitlesAndTheSunkenPanelWithTheDropHints)
{
    Start();
    const Picture face = Face();
    ASSERT_EQ(face.width, 310);
    ASSERT_EQ(face.height, 130);
    // The one-pixel border, the grey background.
    EXPECT_EQ(face.At(0, 0), kPixelBlack);
    EXPECT_EQ(face.At(309, 129), kPixelBlack);
    EXPECT_EQ(ClientPixel(5, 60), kPixelLightGrey);
    EXPECT_EQ(ClientPixel(303, 60), kPixelLightGrey);
    // The panel from (10, 40) to (299, 119): black outline, grey inner top
    // and left edge, white inside.
    for (const auto& [x, y] :
         {std::pair {10, 40}, {299, 40}, {10, 119}, {299, 119}, {150, 40}, {150, 119}, {10, 80}, {299, 80}, {11, 119}})
        EXPECT_EQ(ClientPixel(x, y), kPixelBlack) << x << "," << y;
    for (const auto& [x, y] : {std::pair {11, 41}, {11, 118}, {298, 41}, {150, 41}, {11, 80}})
        EXPECT_EQ(ClientPixel(x, y), kPixelGrey) << x << "," << y;
    for (const auto& [x, y] : {std::pair {12, 42}, {298, 118}, {298, 42}, {12, 118}})
        EXPECT_EQ(ClientPixel(x, y), kPixelWhite) << x << "," << y;
    // The icon with its top left corner at (11, 5).
    int iconPixels = 0;
    // The icon's square has 32 x 32 = 1024 pixels. Background may show through it, so the test
    // asks only that more than 300 differ from the grey.
    for (int y = 5; y < 37; ++y)
        for (int x = 11; x < 43; ++x)
            iconPixels += ClientPixel(x, y) != kPixelLightGrey;
    EXPECT_GT(iconPixels, 300);
    EXPECT_EQ(ClientPixel(10, 20), kPixelLightGrey);
    // Title and subtitle on the grey, centred on the outer width.
    EXPECT_EQ(TextMismatches(face, CentredX("Tunari Odelix", StockFontKind::System, kWidth), 4, "Tunari Odelix",
                             StockFontKind::System, kPixelBlack, kPixelLightGrey),
              0);
    // \xFC is one byte, the u umlaut of the Windows code page. A hex escape swallows every hex
    // digit after it; it ends here because r is none. A text with a letter from a to f next would
    // have to be split into two literals.
    const std::string subtitle = "f\xFCr Tunari Standard Midi Files";
    EXPECT_EQ(TextMismatches(face, CentredX(subtitle, StockFontKind::AnsiVariable, kWidth), 20, subtitle,
                             StockFontKind::AnsiVariable, kPixelBlack, kPixelLightGrey),
              0);
    ExpectMessageLines("das oder die", "zu \xE4ndernden Midi File(s)", "auf dieses Fenster ziehen", kWidth);
    // The close button at (295, 2), 12 by 12, with its border.
    EXPECT_EQ(ClientPixel(295, 2), kPixelBlack);
    // The far corner is 295 + 12 - 1 = 306 across and 2 + 12 - 1 = 13 down.
    EXPECT_EQ(ClientPixel(306, 13), kPixelBlack);
    EXPECT_EQ(ClientPixel(300, 7), kPixelLightGrey);
    EXPECT_EQ(ClientPixel(294, 7), kPixelLightGrey);
}

TEST_F(MainFaceTest, EnglishIsShownFromTheFirstPaint)
{
    // The profile has to be written before Start, since the language of the first paint comes from
    // it.
    WriteProfile("[Tunari Odelix]\nl=1\n");
    Start();
    ExpectMessageLines("Drag and drop the midi file(s)", "you would like to process", "to this window", kWidth);
}

TEST_F(MainFaceTest, ProgressShowsOnlyTheMiddleLineCentredOnTheClientWidth)
{
    Start();
    // No Pump follows, so the line must be drawn by the call itself and not by a later paint
    // message. Only the part of the path after the last slash is shown.
    ShowProgress(state, "/music/Song One.mid");
    EXPECT_EQ(state.faceLines[3], "konvertiere: Song One.mid");
    ExpectMessageLines("", "konvertiere: Song One.mid", "", kClientWidth);
    // The panel's edges stay as they were.
    EXPECT_EQ(ClientPixel(11, 41), kPixelGrey);
    EXPECT_EQ(ClientPixel(10, 40), kPixelBlack);
}

TEST_F(MainFaceTest, ProgressShortensNamesOf221PixelsOrMore)
{
    Start();
    const platform::FontFace* font = platform::StockFontFace(StockFontKind::System);
    // Grow a name until it just reaches the limit, and keep one just short of it.
    std::string narrow = "a.mid";
    // The loop stops when one more "a" would reach the limit, so narrow ends as the longest such
    // name still below it.
    while (font->TextWidth("a" + narrow) < kProgressNameLimit)
        narrow = "a" + narrow;
    // The different first letter shows in the shortened name that its head comes from the start of
    // the full name.
    const std::string wide = "b" + narrow;
    ASSERT_LT(font->TextWidth(narrow), kProgressNameLimit);
    ASSERT_GE(font->TextWidth(wide), kProgressNameLimit);

    ShowProgress(state, "/x/" + narrow);
    EXPECT_EQ(state.faceLines[3], "konvertiere: " + narrow);
    ShowProgress(state, "/x/" + wide);
    // From "baaa...aaa.mid" the first four and the last seven characters stay, giving
    // "baaa~aaa.mid": 4 + 1 + 7 = 12 characters.
    EXPECT_EQ(state.faceLines[3], "konvertiere: " + wide.substr(0, 4) + "~" + wide.substr(wide.size() - 7));
    EXPECT_EQ(state.faceLines[3].size(), std::string("konvertiere: ").size() + 12);
    ExpectMessageLines("", state.faceLines[3], "", kClientWidth);
}

TEST_F(MainFaceTest, ProgressOfALongFileShowsItsShareInTheLanguagesFormAndStaysInsideThePanel)
{
    Start();
    ShowProgress(state, "/music/Song One.mid", 42);
    EXPECT_EQ(state.faceLines[3], "konvertiere: Song One.mid 42 %");
    ExpectMessageLines("", "konvertiere: Song One.mid 42 %", "", kClientWidth);
    // Set directly, without SetLanguage, so the leading word stays German while the share already
    // takes the English form, without a space before the percent sign.
    state.language = kEnglish;
    ShowProgress(state, "/music/Song One.mid", 100);
    EXPECT_EQ(state.faceLines[3], "konvertiere: Song One.mid 100%");

    // A name just under the limit is shortened to make room for the share.
    const platform::FontFace* font = platform::StockFontFace(StockFontKind::System);
    std::string narrow = "a.mid";
    while (font->TextWidth("a" + narrow) < kProgressNameLimit)
        narrow = "a" + narrow;
    // This name would fit by itself, as in the test before; the added share makes it too wide. The
    // language is still English, hence " 7%".
    ShowProgress(state, "/x/" + narrow, 7);
    EXPECT_EQ(state.faceLines[3],
              "konvertiere: " + narrow.substr(0, 4) + "~" + narrow.substr(narrow.size() - 7) + " 7%");
}

TEST_F(MainFaceTest, BatchResultShowsTheSummaryOrTheDropHints)
{
    WriteProfile("[Tunari Odelix]\nl=1\n");
    Start();
    ShowProgress(state, "/x/song.mid");
    // A count above zero gives the summary, zero brings the drop hints back. Both are centred on
    // the outer width, unlike the progress line before them.
    ShowBatchResult(state, 3);
    ExpectMessageLines("... done", "3 smfs converted and", "moved to the \"No_lyric\" directory", kWidth);
    ShowBatchResult(state, 0);
    ExpectMessageLines("Drag and drop the midi file(s)", "you would like to process", "to this window", kWidth);
}

TEST_F(MainFaceTest, ALineWiderThanTheWindowIsCentredAndCut)
{
    Start();
    const std::string wide(60, 'W');
    // Writing the field draws nothing, so the whole window is invalidated and Pump lets the paint
    // message through.
    state.faceLines[3] = wide;
    InvalidateRect(state.mainWindow, nullptr, TRUE);
    Pump();
    const int x = CentredX(wide, StockFontKind::System, kWidth);
    // Guards the premise: the text must be so wide that centring puts its start left of the
    // window.
    ASSERT_LT(x, 0);
    EXPECT_EQ(TextMismatches(Face(), x, 70, wide, StockFontKind::System, kPixelBlack, kPixelWhite), 0);
}

TEST_F(MainFaceTest, ALanguageSwitchRepaintsTheFaceAndTheSameLanguageChangesNothing)
{
    Start();
    ShowBatchResult(state, 1);
    const Picture summary = Face();

    // German is already the current language, so even after Pump the summary must stand; a real
    // switch would put the drop hints in its place.
    SetLanguage(state, kGerman);
    Pump();
    EXPECT_EQ(Face().pixels, summary.pixels);
    EXPECT_EQ(state.faceLines[3], "1 SMF konvertiert und in das");

    SetLanguage(state, kEnglish);
    // This comparison must come before Pump: SetLanguage leaves the pixels alone, and the paint
    // message then replaces the summary with the English hints.
    EXPECT_EQ(Face().pixels, summary.pixels) << "repainted only by the paint message";
    Pump();
    EXPECT_EQ(state.language, kEnglish);
    EXPECT_EQ(state.siteAddress, Text(state, TextRow::SiteUrl));
    ExpectMessageLines("Drag and drop the midi file(s)", "you would like to process", "to this window", kWidth);
    const std::string subtitle = "for Tunari Standard Midi Files";
    EXPECT_EQ(TextMismatches(Face(), CentredX(subtitle, StockFontKind::AnsiVariable, kWidth), 20, subtitle,
                             StockFontKind::AnsiVariable, kPixelBlack, kPixelLightGrey),
              0);
}

// A name just short of the limit makes the progress line wider than the
// panel; the summary after it leaves nothing of it on the face.
TEST_F(MainFaceTest, TheSummaryAfterAWideProgressLineIsTheFaceAFreshPaintShows)
{
    Start();
    const platform::FontFace* font = platform::StockFontFace(StockFontKind::System);
    std::string name = "a.mid";
    while (font->TextWidth("a" + name) < kProgressNameLimit)
        name = "a" + name;
    ShowProgress(state, "/x/" + name);
    // The line must be wider than 308 - 24 = 284 pixels, or the test would pass without anything
    // having spilled past the text area.
    ASSERT_GT(font->TextWidth(state.faceLines[3]), kClientWidth - 2 * 12);
    ShowBatchResult(state, 1);
    Pump();
    const Picture drawn = Face();
    // Erasing and painting everything anew gives the reference; a leftover of the progress line in
    // the earlier picture would show as a difference.
    InvalidateRect(state.mainWindow, nullptr, TRUE);
    Pump();
    EXPECT_EQ(Face().pixels, drawn.pixels);
}

TEST_F(MainFaceTest, PaintingAgainShowsTheSameFace)
{
    Start();
    ShowBatchResult(state, 2);
    // Taken before any message is pumped, so this is what ShowBatchResult drew itself, to be
    // compared with what the paint message draws.
    const Picture drawn = Face();
    InvalidateRect(state.mainWindow, nullptr, TRUE);
    Pump();
    EXPECT_EQ(Face().pixels, drawn.pixels);
}

} // namespace
