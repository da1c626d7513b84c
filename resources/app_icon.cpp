// The program's icon: two beamed eighth notes on a sheet, beside a speech
// bubble of text struck through in red (the lyrics the program removes).
#include "resources/app_icon.h"

namespace resources {

// clang-format off
const char* const kAppIconRows[kAppIconSize] = {
    "................................",
    ".KKKKKKKKKKKKKKKK...............",
    ".KWWWWWWWWWWWWWWKK..............",
    ".KWWWWWWWWWWWWWWKGK.............",
    ".KWWWWWWWWWWWWWWKGGK............",
    ".KWWWWWWWWWWWWWWKGGGK...........",
    ".KWWWWWWWWWWWWWWKKKKKK..........",
    ".KWWWWWWWWWWWWWBBWWWWKD.........",
    ".KWWWWWWWWWWBBBBBWWWWKD.........",
    ".KWWWWWWWBBBBBBBBWWWWKD.........",
    ".KWWWWWBBBBBBBBBBWWWWKD.........",
    ".KWWWWWBBBBBWWWBBWWWWKD.........",
    ".KWWWWWBBWWWWWWBBWWWWKD.........",
    ".KWWWWWBBWWWWWWBBWWWWKD.........",
    ".KWWWWWBBWWWWWWBBWWWWKD.........",
    ".KWWWWWBBWWWWWWBBWWWWKD.........",
    ".KWWWWWBBWWWWBBBBWWWWKD.........",
    ".KWWWWWBBWWWBBBBBWKKKKKKKKKKKKK.",
    ".KWWWWWBBWWBBBBBBKRRRYYYYYYYYYYK",
    ".KWWWBBBBWWBBBBBWKYRRRYYYYYYYYYK",
    ".KWWBBBBBWWBBBBWWKYDRRRDDDDDDDYK",
    ".KWBBBBBBWWWWWWWWKYYYYRRRYYYYYYK",
    ".KWBBBBBWWWWWWWWWKYDDDDRRRDDYYYK",
    ".KWBBBBWWWWWWWWWWKYYYYYYRRRYYYYK",
    ".KWWWWWWWWWWWWWWWKYDDDDDDDRRRYYK",
    ".KWWWWWWWWWWWWWWWKYYYYYYYYYRRRYK",
    ".KWWWWWWWWWWWWWWWKYYYYYYYYYYRRRK",
    ".KWWWWWWWWWWWWWWWWKYYKKKKKKKKKK.",
    ".KWWWWWWWWWWWWWWWWKYYKD.........",
    ".KKKKKKKKKKKKKKKKKKYKKD.........",
    "..DDDDDDDDDDDDDDDDKKDDD.........",
    "................................",
};
// clang-format on

// The same picture drawn for 48 pixels: its lines one pixel wide, as in the
// 32-pixel one, where scaling that one by 1.5 would make some two.
// clang-format off
const char* const kAppIcon48Rows[kAppIcon48Size] = {
    "................................................",
    ".KKKKKKKKKKKKKKKKKKKKKKKK.......................",
    ".KWWWWWWWWWWWWWWWWWWWWWWKK......................",
    ".KWWWWWWWWWWWWWWWWWWWWWWKGK.....................",
    ".KWWWWWWWWWWWWWWWWWWWWWWKGGK....................",
    ".KWWWWWWWWWWWWWWWWWWWWWWKGGGK...................",
    ".KWWWWWWWWWWWWWWWWWWWWWWKGGGGK..................",
    ".KWWWWWWWWWWWWWWWWWWWWWWKGGGGGK.................",
    ".KWWWWWWWWWWWWWWWWWWWWWWKGGGGGGK................",
    ".KWWWWWWWWWWWWWWWWWWWWWWKKKKKKKKK...............",
    ".KWWWWWWWWWWWWWWWWWWWWWBBBWWWWWWKD..............",
    ".KWWWWWWWWWWWWWWWWWWWWBBBBWWWWWWKD..............",
    ".KWWWWWWWWWWWWWWWWWWBBBBBBWWWWWWKD..............",
    ".KWWWWWWWWWWWWWWWBBBBBBBBBWWWWWWKD..............",
    ".KWWWWWWWWWBBBWBBBBBBBBBBBWWWWWWKD..............",
    ".KWWWWWWWWWBBBBBBBBBBBBBBBWWWWWWKD..............",
    ".KWWWWWWWWWBBBBBBBBBBBWBBBWWWWWWKD..............",
    ".KWWWWWWWWWBBBBBBBBBWWWBBBWWWWWWKD..............",
    ".KWWWWWWWWWBBBBBBWWWWWWBBBWWWWWWKD..............",
    ".KWWWWWWWWWBBBBWWWWWWWWBBBWWWWWWKD..............",
    ".KWWWWWWWWWBBBWWWWWWWWWBBBWWWWWWKD..............",
    ".KWWWWWWWWWBBBWWWWWWWWWBBBWWWWWWKD..............",
    ".KWWWWWWWWWBBBWWWWWWWWWBBBWWWWWWKD..............",
    ".KWWWWWWWWWBBBWWWWWWWBBBBBWWWWWWKD..............",
    ".KWWWWWWWWWBBBWWWWWBBBBBBBWWWWWWKD..............",
    ".KWWWWWWWWWBBBWWWBBBBBBBBBWWWWWWKD..............",
    ".KWWWWWWWWWBBBWWWBBBBBBBBBWWWWWWKD..............",
    ".KWWWWWWWWWBBBWWWBBBBBBBBBWWKKKKKKKKKKKKKKKKKKK.",
    ".KWWWWWWWBBBBBWWWBBBBBBBBWWWKRRRRYYYYYYYYYYYYYKD",
    ".KWWWWWBBBBBBBWWWWBBBBBWWWWWKYRRRRYYYYYYYYYYYYKD",
    ".KWWWBBBBBBBBBWWWWWWWWWWWWWWKYYRRRRDDDDDDDDDYYKD",
    ".KWWWBBBBBBBBBWWWWWWWWWWWWWWKYYYRRRRYYYYYYYYYYKD",
    ".KWWWBBBBBBBBBWWWWWWWWWWWWWWKYYYYRRRRYYYYYYYYYKD",
    ".KWWWBBBBBBBBWWWWWWWWWWWWWWWKYYDDDRRRRDDDDDDYYKD",
    ".KWWWWBBBBBWWWWWWWWWWWWWWWWWKYYYYYYRRRRYYYYYYYKD",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWKYYYYYYYRRRRYYYYYYKD",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWKYYDDDDDDRRRRDDDYYKD",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWKYYYYYYYYYRRRRYYYYKD",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWKYYYYYYYYYYRRRRYYYKD",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWKYYDDDDDDDDYRRRRYYKD",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWKYYYYYYYYYYYYRRRRYKD",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWKYYYKKKKKKKKKKKKKKKD",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWKYYYKDDDDDDDDDDDDDDD",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWKYYKD...............",
    ".KKKKKKKKKKKKKKKKKKKKKKKKKKKKYKD................",
    "..DDDDDDDDDDDDDDDDDDDDDDDDDDKKDDD...............",
    "................................................",
    "................................................",
};
// clang-format on

const IconColor kAppIconPalette[] = {
    {'.', true, 0x000000},  {'K', false, 0x000000}, // outlines
    {'W', false, 0xFFFFFF},                         // the sheet
    {'G', false, 0xC0C0C0},                         // the folded corner
    {'D', false, 0x808080},                         // shadows, the bubble's lines of text
    {'B', false, 0x000080},                         // the notes
    {'Y', false, 0xFFFFE1},                         // the bubble
    {'R', false, 0xFF0000},                         // the stroke
};

// Counted here because the header declares the palette without a bound, so sizeof cannot be
// applied to it in other files. A colour added to the table is counted by itself.
const int kAppIconPaletteSize = static_cast<int>(sizeof kAppIconPalette / sizeof kAppIconPalette[0]);

// Prefers the 48-pixel picture where it scales evenly and the 32-pixel one does not scale down
// evenly. A size that fits neither, such as 20 or 40, falls to the 32-pixel picture and is scaled
// unevenly.
bool DrawnFrom48(int size)
{
    // The first test takes multiples of 48, so 96 comes from the 48-pixel picture although 32
    // divides it as well. The second takes divisors of 48 that do not divide 32: for 24, 48 % 24
    // is 0 and 32 % 24 is 8, so it is true; for 16 both remainders are 0, so it is false. A size
    // of 0 passes the first test and is not used as a divisor here.
    return size % kAppIcon48Size == 0 || (kAppIcon48Size % size == 0 && kAppIconSize % size != 0);
}

// Needs a size above 0 and x and y from 0 to size - 1; nothing here checks them, and a coordinate
// outside would index past the picture. Within that range the scaled index stays below the
// picture's own size, so the last row and column need no clamping.
IconColor AppIconPixel(int x, int y, int size)
{
    const bool from48 = DrawnFrom48(size);
    // The edge length and the rows must follow the same flag: 48 with the 32-pixel rows would read
    // past the end of the table and of its strings.
    const int source = from48 ? kAppIcon48Size : kAppIconSize;
    const char* const* rows = from48 ? kAppIcon48Rows : kAppIconRows;
    // Multiplies before dividing, since x / size alone would be 0 for every valid x. At size 24
    // the pixel x = 5 reads column 5 * 48 / 24 = 10; at size 256 the last one, x = 255, reads 255
    // * 32 / 256 = 31, the fraction cut off.
    const char key = rows[y * source / size][x * source / size];
    // A linear search is enough for eight colours. The first entry with the key wins, so keys in
    // the palette should stay unique.
    for (int i = 0; i < kAppIconPaletteSize; ++i)
        if (kAppIconPalette[i].key == key)
            return kAppIconPalette[i];
    // A character without a palette entry becomes a transparent pixel and keeps its key, so a
    // caller can still tell which character was met.
    return IconColor {key, true, 0};
}

} // namespace resources
