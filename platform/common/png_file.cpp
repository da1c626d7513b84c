/*
 * Turns a picture in memory into the complete bytes of a PNG file. Both public functions go
 * through Encode, which filters the rows, packs them with zlib and wraps the result in three
 * chunks, in the order IHDR, IDAT, IEND that the format asks for. Nothing touches the disk, and
 * the one thing kept between calls is the checksum table, built on first use.
 */
#include "platform/common/png_file.h"

#include <zlib.h>

#include <array>
#include <cstdlib>

namespace platform {
namespace {

// The CRC-32 of PNG chunks, one table lookup a byte. The register is inverted on entry and again
// on exit, so the result for one block can be passed as crc to go on with the next.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t {};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
{
    // The length counts the data alone, while the checksum covers the type and the data but not
    // the length; start marks where the checksum begins.
    PutBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBigEndian32(out, Crc32(out.data() + start, out.size() - start));
}

// The image data as a zlib stream, compressed as far as zlib goes.
std::vector<std::uint8_t> Compressed(const std::vector<std::uint8_t>& raw)
{
    // compressBound gives the worst case, so the buffer holds whatever zlib makes of the rows.
    // compress2 then puts the bytes really used in size, and out is cut to that.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> out(size);
    if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

// The rows as PNG filters them: each one after the filter byte that tells
// how, "up" (the difference to the row above) where that leaves smaller
// bytes than none, as it does for the repeated rows of a scaled picture.
std::vector<std::uint8_t> FilteredRows(const std::uint32_t* pixels, int width, int height, bool alpha)
{
    const std::size_t channels = alpha ? 4 : 3;
    const std::size_t rowBytes = std::size_t(width) * channels;
    std::vector<std::uint8_t> raw;
    raw.reserve(std::size_t(height) * (1 + rowBytes));
    std::vector<std::uint8_t> above(rowBytes, 0);
    std::vector<std::uint8_t> row(rowBytes);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            std::uint8_t* at = row.data() + std::size_t(x) * channels;
            // Shifting the channels out of the pixel gives the order R, G, B, A whatever the byte
            // order of the machine.
            at[0] = static_cast<std::uint8_t>(pixel >> 16);
            at[1] = static_cast<std::uint8_t>(pixel >> 8);
            at[2] = static_cast<std::uint8_t>(pixel);
            if (alpha)
                at[3] = static_cast<std::uint8_t>(pixel >> 24);
        }
        // The usual measure: the sum of the bytes taken as signed.
        unsigned long plain = 0;
        unsigned long up = 0;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            plain += static_cast<unsigned long>(std::abs(static_cast<std::int8_t>(row[i])));
            // The difference wraps modulo 256: a byte that goes from 10 to 9 is stored as 255 but
            // counts as -1, so it costs 1.
            up += static_cast<unsigned long>(std::abs(static_cast<std::int8_t>(row[i] - above[i])));
        }
        // A tie keeps the plain row, and the first row is plain as it has none above it. The
        // filter byte is 2 for "up" and 0 for none.
        const bool useUp = y > 0 && up < plain;
        raw.push_back(useUp ? 2 : 0);
        for (std::size_t i = 0; i < rowBytes; ++i)
            raw.push_back(useUp ? static_cast<std::uint8_t>(row[i] - above[i]) : row[i]);
        // The unfiltered row becomes the one above, as PNG takes differences between original
        // bytes. The buffer got in exchange is overwritten in full by the next row.
        above.swap(row);
    }
    return raw;
}

std::vector<std::uint8_t> Encode(const std::uint32_t* pixels, int width, int height, bool alpha)
{
    const std::vector<std::uint8_t> raw = FilteredRows(pixels, width, height, alpha);
    std::vector<std::uint8_t> out {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutBigEndian32(header, static_cast<std::uint32_t>(width));
    PutBigEndian32(header, static_cast<std::uint32_t>(height));
    // 8-bit RGB, or RGB with alpha.
    header.insert(header.end(), {8, static_cast<std::uint8_t>(alpha ? 6 : 2), 0, 0, 0});
    PutChunk(out, "IHDR", header);
    PutChunk(out, "IDAT", Compressed(raw));
    PutChunk(out, "IEND", {});
    return out;
}

} // namespace

std::vector<std::uint8_t> EncodePng(const std::uint32_t* pixels, int width, int height)
{
    return Encode(pixels, width, height, false);
}

std::vector<std::uint8_t> EncodePngWithAlpha(const std::uint32_t* pixels, int width, int height)
{
    return Encode(pixels, width, height, true);
}

} // namespace platform
