// Variable-length quantities: seven bits a byte, most significant group
// first, the top bit set on every byte but the last.
#pragma once

#include <cstdint>

// The most a standard file's quantity can hold, in four bytes.
inline constexpr std::uint32_t kMaxVarLen = 0x0FFFFFFF;
inline constexpr int kMaxVarLenBytes = 4;
// Room enough for any quantity written by WriteVarLen.
inline constexpr int kVarLenRoom = 5;

// Reads one quantity of at most four bytes at p and moves p past it.  False
// when a fifth byte would be needed; p then points at that fifth byte.
inline bool ReadVarLen(const std::uint8_t*& p, std::uint32_t& value)
{
    if (*p < 0x80) {
        value = *p++;
        return true;
    }
    value = 0;
    for (int count = 0; count < kMaxVarLenBytes; ++count) {
        const std::uint8_t byte = *p++;
        value = (value << 7) | (byte & 0x7Fu);
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// Writes value at out in its shortest form; returns the end of what it wrote.
inline std::uint8_t* WriteVarLen(std::uint8_t* out, std::uint32_t value)
{
    if (value < 0x80) {
        *out++ = static_cast<std::uint8_t>(value);
        return out;
    }
    int shift = 7;
    while (shift < 28 && (value >> (shift + 7)) != 0)
        shift += 7;
    for (; shift > 0; shift -= 7)
        *out++ = static_cast<std::uint8_t>(0x80 | ((value >> shift) & 0x7F));
    *out++ = static_cast<std::uint8_t>(value & 0x7F);
    return out;
}
