// The program's icon: two beamed eighth notes on a sheet, beside a speech
// bubble of text struck through in red (the lyrics the program removes).
#include "resources/app_icon.h"

namespace resources {

const char* const kAppIconRows[kAppIconSize] = {
    "................................", ".KKKKKKKKKKKKKKKK...............", ".KWWWWWWWWWWWWWWKK..............",
    ".KWWWWWWWWWWWWWWKGK.............", ".KWWWWWWWWWWWWWWKGGK............", ".KWWWWWWWWWWWWWWKGGGK...........",
    ".KWWWWWWWWWWWWWWKKKKKK..........", ".KWWWWWWWWWWWWWBBWWWWKD.........", ".KWWWWWWWWWWBBBBBWWWWKD.........",
    ".KWWWWWWWBBBBBBBBWWWWKD.........", ".KWWWWWBBBBBBBBBBWWWWKD.........", ".KWWWWWBBBBBWWWBBWWWWKD.........",
    ".KWWWWWBBWWWWWWBBWWWWKD.........", ".KWWWWWBBWWWWWWBBWWWWKD.........", ".KWWWWWBBWWWWWWBBWWWWKD.........",
    ".KWWWWWBBWWWWWWBBWWWWKD.........", ".KWWWWWBBWWWWBBBBWWWWKD.........", ".KWWWWWBBWWWBBBBBWKKKKKKKKKKKKK.",
    ".KWWWWWBBWWBBBBBBKRRRYYYYYYYYYYK", ".KWWWBBBBWWBBBBBWKYRRRYYYYYYYYYK", ".KWWBBBBBWWBBBBWWKYDRRRDDDDDDDYK",
    ".KWBBBBBBWWWWWWWWKYYYYRRRYYYYYYK", ".KWBBBBBWWWWWWWWWKYDDDDRRRDDYYYK", ".KWBBBBWWWWWWWWWWKYYYYYYRRRYYYYK",
    ".KWWWWWWWWWWWWWWWKYDDDDDDDRRRYYK", ".KWWWWWWWWWWWWWWWKYYYYYYYYYRRRYK", ".KWWWWWWWWWWWWWWWKYYYYYYYYYYRRRK",
    ".KWWWWWWWWWWWWWWWWKYYKKKKKKKKKK.", ".KWWWWWWWWWWWWWWWWKYYKD.........", ".KKKKKKKKKKKKKKKKKKYKKD.........",
    "..DDDDDDDDDDDDDDDDKKDDD.........", "................................",
};

const IconColor kAppIconPalette[] = {
    {'.', true, 0x000000},  {'K', false, 0x000000}, // outlines
    {'W', false, 0xFFFFFF},                         // the sheet
    {'G', false, 0xC0C0C0},                         // the folded corner
    {'D', false, 0x808080},                         // shadows, the bubble's lines of text
    {'B', false, 0x000080},                         // the notes
    {'Y', false, 0xFFFFE1},                         // the bubble
    {'R', false, 0xFF0000},                         // the stroke
};

const int kAppIconPaletteSize = static_cast<int>(sizeof kAppIconPalette / sizeof kAppIconPalette[0]);

IconColor AppIconPixel(int x, int y, int size)
{
    const char key = kAppIconRows[y * kAppIconSize / size][x * kAppIconSize / size];
    for (int i = 0; i < kAppIconPaletteSize; ++i)
        if (kAppIconPalette[i].key == key)
            return kAppIconPalette[i];
    return IconColor {key, true, 0};
}

} // namespace resources
