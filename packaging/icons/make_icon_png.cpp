// Writes the program's icon as a PNG file of SIZE by SIZE pixels, for the
// desktop's icon theme.  Built and run on the build machine.
//
// Usage: make_icon_png SIZE OUTPUT.png
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <vector>

#include "platform/common/png_file.h"
#include "resources/app_icon.h"

int main(int argc, char** argv)
{
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size < 1 || size > 1024) {
        std::cerr << "usage: make_icon_png SIZE OUTPUT.png\n";
        return 2;
    }
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const resources::IconColor pixel = resources::AppIconPixel(x, y, size);
            pixels.push_back(pixel.transparent ? 0 : 0xFF000000u | pixel.color);
        }
    const std::vector<std::uint8_t> png = platform::EncodePngWithAlpha(pixels.data(), size, size);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    out.close();
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
