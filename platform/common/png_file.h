// PNG files of 8-bit RGB pictures, compressed through zlib: the one writer
// of the desktop's icons, the README's pictures and the tests' pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The bytes of a PNG file for width * height pixels of 0x00RRGGBB.
std::vector<std::uint8_t> EncodePng(const std::uint32_t* pixels, int width, int height);
// The same with an alpha channel: pixels of 0xAARRGGBB.
std::vector<std::uint8_t> EncodePngWithAlpha(const std::uint32_t* pixels, int width, int height);

} // namespace platform
