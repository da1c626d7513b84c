// Writes the program's icon as a Windows icon file with the pictures of 16,
// 24, 32, 48 and 256 pixels: the 32 and the 48 as drawn, the others scaled
// from one of them by whole pixels (resources::AppIconPixel).  The small
// ones are bitmaps, as every Windows reads them; the 256-pixel one is a PNG
// file, as Windows (since Vista) keeps its large icons.  Built and run on
// the build machine.
//
// Usage: make_icon_file OUTPUT.ico
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <vector>

#include "platform/common/png_file.h"
#include "resources/app_icon.h"

namespace {

constexpr int kSizes[] = {16, 24, 32, 48, 256};
// From this size on a picture is stored as a PNG file.
constexpr int kPngFrom = 256;
constexpr int kBitmapHeaderSize = 40;
constexpr int kDirectoryEntrySize = 16;

void Put16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// One picture: a 32-bit bitmap with alpha, rows from the bottom, then the
// 1-bit mask (set where the background shows), rows padded to 4 bytes.
std::vector<std::uint8_t> Picture(int size)
{
    const int maskRow = ((size + 31) / 32) * 4;
    std::vector<std::uint8_t> out;
    Put32(out, kBitmapHeaderSize);
    Put32(out, static_cast<std::uint32_t>(size));
    Put32(out, static_cast<std::uint32_t>(2 * size)); // the colours and the mask
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(size * size * 4 + maskRow * size));
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
    std::vector<std::uint8_t> mask;
    for (int row = size - 1; row >= 0; --row) {
        std::vector<std::uint8_t> maskBits(static_cast<std::size_t>(maskRow), 0);
        for (int x = 0; x < size; ++x) {
            const resources::IconColor p = resources::AppIconPixel(x, row, size);
            out.push_back(static_cast<std::uint8_t>(p.color));
            out.push_back(static_cast<std::uint8_t>(p.color >> 8));
            out.push_back(static_cast<std::uint8_t>(p.color >> 16));
            out.push_back(p.transparent ? 0 : 255);
            if (p.transparent)
                maskBits[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        mask.insert(mask.end(), maskBits.begin(), maskBits.end());
    }
    out.insert(out.end(), mask.begin(), mask.end());
    return out;
}

std::vector<std::uint8_t> PngPicture(int size)
{
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const resources::IconColor p = resources::AppIconPixel(x, y, size);
            pixels.push_back(p.transparent ? 0 : 0xFF000000u | p.color);
        }
    return platform::EncodePngWithAlpha(pixels.data(), size, size);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_icon_file OUTPUT.ico\n";
        return 2;
    }
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int size : kSizes)
        pictures.push_back(size >= kPngFrom ? PngPicture(size) : Picture(size));
    std::vector<std::uint8_t> file;
    Put16(file, 0);
    Put16(file, 1); // an icon
    Put16(file, static_cast<unsigned>(pictures.size()));
    std::uint32_t offset = 6 + kDirectoryEntrySize * static_cast<std::uint32_t>(pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // 0 stands for 256.
        file.push_back(static_cast<std::uint8_t>(kSizes[i] & 0xFF));
        file.push_back(static_cast<std::uint8_t>(kSizes[i] & 0xFF));
        file.push_back(0); // no palette
        file.push_back(0);
        Put16(file, 1);  // planes
        Put16(file, 32); // bits a pixel
        Put32(file, static_cast<std::uint32_t>(pictures[i].size()));
        Put32(file, offset);
        offset += static_cast<std::uint32_t>(pictures[i].size());
    }
    for (const auto& picture : pictures)
        file.insert(file.end(), picture.begin(), picture.end());
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    out.close();
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
