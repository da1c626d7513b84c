// The one PNG writer: the desktop's icons, the README's pictures and the
// tests' pictures, compressed through zlib.
#include <zlib.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/common/png_file.h"

namespace {

// Pixels go through the encoder with and without an alpha channel, and Decoded takes the resulting
// bytes apart again with zlib alone, so the encoder is checked against the PNG format itself.
// Decoded walks the chunks, checks each CRC, inflates the collected image data and undoes the row
// filter, reading big-endian numbers through BigEndian32. The test then compares size, alpha flag
// and pixels with what went in and sets a limit on the file's size.
std::uint32_t BigEndian32(const std::uint8_t* at)
{
    return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | at[3];
}

// Reads back what the writer wrote: one IDAT chunk, filters none and up.
std::vector<std::uint32_t> Decoded(const std::vector<std::uint8_t>& png, int& width, int& height, bool& alpha,
                                   std::size_t& compressed)
{
    std::vector<std::uint8_t> data;
    // The walk starts behind the 8-byte signature. Length, type and CRC take 4 bytes each, so 12
    // bytes is the smallest chunk and the loop ends when fewer remain.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = BigEndian32(&png[at]);
        const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
        const std::uint8_t* body = &png[at + 8];
        // The CRC covers type and body but not the length field, hence the start at offset 4 and
        // the length + 4 bytes.
        const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, &png[at + 4], length + 4));
        EXPECT_EQ(crc, BigEndian32(body + length)) << type;
        if (type == "IHDR") {
            width = static_cast<int>(BigEndian32(body));
            height = static_cast<int>(BigEndian32(body + 4));
            // Byte 9 of IHDR is the colour type; 6 is RGB with alpha, and anything else is read
            // here as three channels.
            alpha = body[9] == 6;
        } else if (type == "IDAT") {
            data.insert(data.end(), body, body + length);
        }
        at += 12 + length;
    }
    compressed = data.size();
    const std::size_t channels = alpha ? 4 : 3;
    const std::size_t rowBytes = std::size_t(width) * channels;
    // Each row has one filter byte before its pixels: 256 by 256 with alpha inflates to 256 * 1025
    // = 262400 bytes.
    std::vector<std::uint8_t> raw(std::size_t(height) * (rowBytes + 1));
    uLongf size = static_cast<uLongf>(raw.size());
    EXPECT_EQ(uncompress(raw.data(), &size, data.data(), static_cast<uLong>(data.size())), Z_OK);
    EXPECT_EQ(size, raw.size());
    std::vector<std::uint32_t> pixels;
    // For the first row, the "up" filter counts the row above as zeros.
    std::vector<std::uint8_t> above(rowBytes, 0);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = &raw[std::size_t(y) * (rowBytes + 1)];
        EXPECT_TRUE(row[0] == 0 || row[0] == 2) << "filter " << int(row[0]);
        std::vector<std::uint8_t> bytes(row + 1, row + 1 + rowBytes);
        // "Up" stores the difference to the byte above modulo 256, and the cast wraps the sum
        // back: 250 + 10 gives 4.
        if (row[0] == 2)
            for (std::size_t i = 0; i < rowBytes; ++i)
                bytes[i] = static_cast<std::uint8_t>(bytes[i] + above[i]);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = &bytes[std::size_t(x) * channels];
            pixels.push_back(std::uint32_t(alpha ? p[3] : 0) << 24 | std::uint32_t(p[0]) << 16 |
                             std::uint32_t(p[1]) << 8 | p[2]);
        }
        above = bytes;
    }
    return pixels;
}

TEST(PngFile, APictureComesBackPixelForPixelCompressed)
{
    // 256 by 256, each pixel of a 32 by 32 pattern an 8-by-8 block, as the
    // largest icon is.
    constexpr int size = 256;
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels.push_back(((x / 8 + y / 8) % 3 == 0) ? 0xFF000080u : ((x / 8) % 5 == 0 ? 0 : 0xFFFFFFE1u));
    for (bool withAlpha : {true, false}) {
        SCOPED_TRACE(withAlpha);
        const std::vector<std::uint8_t> png = withAlpha ? platform::EncodePngWithAlpha(pixels.data(), size, size)
                                                        : platform::EncodePng(pixels.data(), size, size);
        ASSERT_GT(png.size(), 8u);
        EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.begin() + 8),
                  (std::vector<std::uint8_t> {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
        int width = 0;
        int height = 0;
        bool alpha = false;
        std::size_t compressed = 0;
        const std::vector<std::uint32_t> back = Decoded(png, width, height, alpha, compressed);
        EXPECT_EQ(width, size);
        EXPECT_EQ(height, size);
        EXPECT_EQ(alpha, withAlpha);
        std::vector<std::uint32_t> expected = pixels;
        // Decoded leaves the top byte 0 when there is no alpha channel, so the expected pixels
        // lose theirs too.
        if (!withAlpha)
            for (std::uint32_t& pixel : expected)
                pixel &= 0xFFFFFF;
        EXPECT_EQ(back, expected);
        // Stored, the pixels alone take 196 or 262 kB.
        EXPECT_LT(png.size(), 4000u) << "compressed to " << compressed << " bytes";
    }
}

} // namespace
