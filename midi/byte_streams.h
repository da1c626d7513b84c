// Buffered byte streams over file handles, read and written one byte at a
// time on the fast path and in spans for event data.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/win_api.h"

inline constexpr std::size_t kStreamBufferSize = 64 * 1024;

// Reads a file strictly forward.
class ByteReader {
public:
    explicit ByteReader(HANDLE file);

    // The next byte; false at the end of the file or on a read error.
    bool Get(std::uint8_t& byte)
    {
        if (next_ == end_ && !Refill())
            return false;
        byte = *next_++;
        return true;
    }

    // Steps back over the byte the last Get() returned.
    void Unget() { --next_; }

    // Up to maxCount bytes that lie together in the buffer, consumed; empty at
    // the end of the file or on a read error.
    std::span<const std::uint8_t> Take(std::uint64_t maxCount);

    // Offset of the next byte in the file.
    std::uint64_t Offset() const { return bufferOffset_ + static_cast<std::uint64_t>(next_ - buffer_.get()); }

    bool Failed() const { return error_ != ERROR_SUCCESS; }
    DWORD Error() const { return error_; }

private:
    bool Refill();

    HANDLE file_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    const std::uint8_t* next_;
    const std::uint8_t* end_;
    std::uint64_t bufferOffset_ = 0;
    DWORD error_ = ERROR_SUCCESS;
};

// Writes a file forward, with one kind of step back: a 32-bit field already
// written can be rewritten in place.  A failed write is sticky: later writes
// are dropped and Failed() tells, so callers check once at the end.
class ByteWriter {
public:
    explicit ByteWriter(HANDLE file);

    void Put(std::uint8_t byte)
    {
        if (next_ == end_)
            Drain();
        *next_++ = byte;
    }

    void Write(std::span<const std::uint8_t> bytes);

    // Rewrites the four bytes at offset (already written) with value, most
    // significant byte first.
    void PatchBigEndian32(std::uint64_t offset, std::uint32_t value);

    // Writes out what the buffer holds; false if any write so far failed.
    bool Flush();

    std::uint64_t Offset() const { return bufferOffset_ + static_cast<std::uint64_t>(next_ - buffer_.get()); }

    bool Failed() const { return error_ != ERROR_SUCCESS; }
    DWORD Error() const { return error_; }

private:
    void Drain();
    bool WriteThrough(std::uint64_t offset, const std::uint8_t* bytes, DWORD count);

    HANDLE file_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::uint8_t* next_;
    std::uint8_t* end_;
    std::uint64_t bufferOffset_ = 0;
    DWORD error_ = ERROR_SUCCESS;
};
