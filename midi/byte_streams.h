// Buffered byte streams over file handles, read and written one byte at a
// time on the fast path and in spans for event data.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/win_api.h"

inline constexpr std::size_t kStreamBufferSize = 256 * 1024;
inline constexpr std::size_t kWriteBufferSize = 4 * kStreamBufferSize;
// How many bytes a window holds at least, and how many readable zero bytes
// follow the end of the data, so that an event's head can be decoded with
// plain pointers before its bounds are checked.
inline constexpr std::size_t kWindowSize = 16;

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

    // The next bytes in memory: at least kWindowSize of them up to End(),
    // fewer only at the end of the file, and kWindowSize zero bytes readable
    // past End().  Advance() consumes them.
    const std::uint8_t* Window()
    {
        if (static_cast<std::size_t>(end_ - next_) < kWindowSize)
            Fill();
        return next_;
    }
    const std::uint8_t* End() const { return end_; }
    void Advance(const std::uint8_t* to) { next_ = to; }

    // Up to maxCount bytes that lie together in the buffer, consumed; empty at
    // the end of the file or on a read error.
    std::span<const std::uint8_t> Take(std::uint64_t maxCount)
    {
        if (next_ == end_ && !Refill())
            return {};
        const auto available = static_cast<std::uint64_t>(end_ - next_);
        const auto count = static_cast<std::size_t>(available < maxCount ? available : maxCount);
        std::span<const std::uint8_t> bytes(next_, count);
        next_ += count;
        return bytes;
    }

    // Offset of the next byte in the file.
    std::uint64_t Offset() const { return bufferOffset_ + static_cast<std::uint64_t>(next_ - buffer_.get()); }

    bool Failed() const { return error_ != ERROR_SUCCESS; }
    DWORD Error() const { return error_; }

private:
    bool Refill();
    void Fill();
    bool ReadMore(std::size_t kept);

    HANDLE file_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    const std::uint8_t* next_;
    const std::uint8_t* end_;
    bool atEnd_ = false;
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

    // Free buffer space for at least count bytes (at most the buffer's size),
    // to be filled in place and kept with Commit(end of what was filled).
    std::uint8_t* Room(std::size_t count)
    {
        if (static_cast<std::size_t>(end_ - next_) < count)
            Drain();
        return next_;
    }
    void Commit(std::uint8_t* end) { next_ = end; }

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
