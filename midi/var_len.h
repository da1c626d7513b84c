// Variable-length quantities: seven bits a byte, most significant group
// first, the top bit set on every byte but the last.
#pragma once

#include <cstdint>

#include "midi/byte_streams.h"

// The most a standard file's quantity can hold, in four bytes.
inline constexpr std::uint32_t kMaxVarLen = 0x0FFFFFFF;
inline constexpr int kMaxVarLenBytes = 4;

enum class VarLenRead : std::uint8_t { Ok, EndOfFile, TooLong };

// Reads one quantity of at most four bytes.  With TooLong the reader stands
// just past the fifth byte.
inline VarLenRead ReadVarLen(ByteReader& in, std::uint32_t& value)
{
    value = 0;
    for (int count = 0; count <= kMaxVarLenBytes; ++count) {
        std::uint8_t byte;
        if (!in.Get(byte))
            return VarLenRead::EndOfFile;
        if (count == kMaxVarLenBytes)
            return VarLenRead::TooLong;
        value = (value << 7) | (byte & 0x7Fu);
        if (!(byte & 0x80))
            return VarLenRead::Ok;
    }
    return VarLenRead::TooLong;
}

// Same, also passing each byte read on to out unchanged.
inline VarLenRead CopyVarLen(ByteReader& in, ByteWriter& out, std::uint32_t& value)
{
    value = 0;
    for (int count = 0; count <= kMaxVarLenBytes; ++count) {
        std::uint8_t byte;
        if (!in.Get(byte))
            return VarLenRead::EndOfFile;
        if (count == kMaxVarLenBytes)
            return VarLenRead::TooLong;
        out.Put(byte);
        value = (value << 7) | (byte & 0x7Fu);
        if (!(byte & 0x80))
            return VarLenRead::Ok;
    }
    return VarLenRead::TooLong;
}

// Writes value in its shortest form.
inline void WriteVarLen(ByteWriter& out, std::uint32_t value)
{
    if (value < 0x80) {
        out.Put(static_cast<std::uint8_t>(value));
        return;
    }
    int shift = 7;
    while (shift < 28 && (value >> (shift + 7)) != 0)
        shift += 7;
    for (; shift > 0; shift -= 7)
        out.Put(static_cast<std::uint8_t>(0x80 | ((value >> shift) & 0x7F)));
    out.Put(static_cast<std::uint8_t>(value & 0x7F));
}
