/*
 * Tells a profile file's encoding by its first bytes and converts between UTF-16 little-endian and
 * UTF-8. Both conversions work on text without its mark, so the caller takes the mark off before
 * and puts it back after. Neither can fail: what is not well formed becomes U+FFFD.
 */
#include "platform/common/profile_encoding.h"

#include <cstddef>
#include <cstdint>

#include "platform/common/cp1252.h"

namespace platform::profile {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUnit(std::string& bytes, std::uint16_t unit)
{
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
}

bool IsHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::string_view MarkOf(std::string_view bytes)
{
    if (bytes.starts_with(kUtf8Mark))
        return kUtf8Mark;
    if (bytes.starts_with(kUtf16Mark))
        return kUtf16Mark;
    return {};
}

std::string FromUtf16(std::string_view bytes)
{
    // The casts to unsigned char matter where char is signed: a byte from 0x80 up would otherwise
    // spread ones over the high bits.
    const auto unit = [bytes](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    };
    const std::size_t units = bytes.size() / 2;
    std::string text;
    text.reserve(units);
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t first = unit(i);
        // A high surrogate counts only with a low one right after it. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (IsHighSurrogate(first) && i + 1 < units && IsLowSurrogate(unit(i + 1))) {
            AppendUtf8(text, 0x10000 + ((first - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else {
            AppendUtf8(text, IsHighSurrogate(first) || IsLowSurrogate(first) ? kReplacement : first);
        }
    }
    return text;
}

std::string ToUtf16(std::string_view utf8)
{
    std::string bytes;
    bytes.reserve(2 * utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t c = 0;
        const std::size_t length = DecodeUtf8(utf8, at, c);
        if (length == 0)
            c = kReplacement;
        at += length == 0 ? 1 : length;
        if (c < 0x10000) {
            AppendUnit(bytes, static_cast<std::uint16_t>(c));
        } else {
            // The inverse of the pairing in FromUtf16: 0x1F600 less 0x10000 is 0xF600, which
            // splits into 0x3D and 0x200 and so gives D83D DE00.
            AppendUnit(bytes, static_cast<std::uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
            AppendUnit(bytes, static_cast<std::uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return bytes;
}

} // namespace platform::profile
