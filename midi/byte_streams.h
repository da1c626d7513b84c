// Buffered byte streams over file handles, read and written one byte at a
// time on the fast path and in spans for event data.  Each keeps two
// buffers, so that the system reads ahead into one, or writes one out,
// while the other is in use.  Handles are opened with FILE_FLAG_OVERLAPPED.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "midi/file_transfer.h"
#include "platform/api/win_api.h"

// The unit of the system's reads and writes: the largest read buffers (a
// stream may be given smaller ones to suit its file), and the least that a
// full write buffer of a large copy writes.
inline constexpr std::size_t kStreamBufferSize = 1024 * 1024;
inline constexpr std::size_t kWriteBufferSize = kStreamBufferSize;
// How many bytes a window holds at least, and how many readable zero bytes
// follow the end of the data, so that an event's head can be decoded with
// plain pointers before its bounds are checked.
inline constexpr std::size_t kWindowSize = 16;

// Reads a file strictly forward.
class ByteReader {
public:
    // bufferSize: the bytes each of the two buffers reads at a time, at least
    // 2 * kWindowSize.  keepWaiting: as FileTransfer takes it; a read it gives
    // up fails with ERROR_OPERATION_ABORTED.
    explicit ByteReader(HANDLE file, std::size_t bufferSize = kStreamBufferSize, KeepWaiting keepWaiting = {});
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;
    ~ByteReader();

    // The next byte; false at the end of the file or on a read error.
    bool Get(std::uint8_t& byte)
    {
        if (next_ == end_ && !NextBuffer(0))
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
            NextBuffer(static_cast<std::size_t>(end_ - next_));
        return next_;
    }
    const std::uint8_t* End() const { return end_; }
    void Advance(const std::uint8_t* to) { next_ = to; }

    // Up to maxCount bytes that lie together in the buffer, consumed; empty at
    // the end of the file or on a read error.
    std::span<const std::uint8_t> Take(std::uint64_t maxCount)
    {
        if (next_ == end_ && !NextBuffer(0))
            return {};
        const auto available = static_cast<std::uint64_t>(end_ - next_);
        const auto count = static_cast<std::size_t>(available < maxCount ? available : maxCount);
        std::span<const std::uint8_t> bytes(next_, count);
        next_ += count;
        return bytes;
    }

    // Offset of the next byte in the file.
    std::uint64_t Offset() const { return origin_ + static_cast<std::uint64_t>(next_ - buffers_[current_].get()); }

    std::size_t BufferSize() const { return bufferSize_; }
    bool Failed() const { return error_ != ERROR_SUCCESS; }
    DWORD Error() const { return error_; }

    // Called with the bytes read so far before each further buffer is taken;
    // false stops the reading as failed with ERROR_OPERATION_ABORTED.
    void OnEachBuffer(std::function<bool(std::uint64_t readSoFar)> callback) { onEachBuffer_ = std::move(callback); }

private:
    // Moves to the buffer read ahead, carrying the last kept bytes of the
    // current one over; false when it brings no new bytes.
    bool NextBuffer(std::size_t kept);
    void StartRead(int buffer);
    DWORD FinishRead();

    std::size_t bufferSize_;
    std::array<std::unique_ptr<std::uint8_t[]>, 2> buffers_;
    int current_ = 0;
    const std::uint8_t* next_;
    const std::uint8_t* end_;
    // File offset that the start of the current buffer stands for.
    std::uint64_t origin_ = 0;
    std::uint64_t readOffset_ = 0;
    FileTransfer read_; // the read ahead into the other buffer
    bool atEnd_ = false;
    DWORD error_ = ERROR_SUCCESS;
    std::function<bool(std::uint64_t)> onEachBuffer_;
};

// Writes a file forward, with one kind of step back: a 32-bit field already
// written can be rewritten in place.  A failed write is sticky: later writes
// are dropped and Failed() tells, so callers check once at the end.
class ByteWriter {
public:
    // keepWaiting: as FileTransfer takes it; a write it gives up fails with
    // ERROR_OPERATION_ABORTED.
    explicit ByteWriter(HANDLE file, std::size_t bufferSize = kWriteBufferSize, KeepWaiting keepWaiting = {});
    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;
    ~ByteWriter();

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

    // Writes out everything and waits for it; false if any write failed.
    bool Flush();

    std::uint64_t Offset() const { return bufferOffset_ + static_cast<std::uint64_t>(next_ - Buffer()); }

    std::size_t BufferSize() const { return bufferSize_; }
    bool Failed() const { return error_ != ERROR_SUCCESS; }
    DWORD Error() const { return error_; }

private:
    std::uint8_t* Buffer() const { return buffers_[current_].get(); }
    // Starts writing the current buffer out and moves to the other one.
    void Drain();
    void StartWrite(const void* bytes, DWORD count, std::uint64_t offset);
    void FinishWrite();

    std::size_t bufferSize_;
    std::array<std::unique_ptr<std::uint8_t[]>, 2> buffers_;
    int current_ = 0;
    std::uint8_t* next_;
    std::uint8_t* end_;
    std::uint64_t bufferOffset_ = 0;
    FileTransfer write_; // the other buffer, being written out
    DWORD writeCount_ = 0;
    DWORD error_ = ERROR_SUCCESS;
};
