#include "midi/byte_streams.h"

#include <algorithm>
#include <cstring>

ByteReader::ByteReader(HANDLE file)
    : file_(file)
    , buffer_(std::make_unique<std::uint8_t[]>(kStreamBufferSize + kWindowSize))
    , next_(buffer_.get())
    , end_(buffer_.get())
{
}

// Reads into the buffer after its first kept bytes, which stay; false at the
// end of the file or on a read error.
bool ByteReader::ReadMore(std::size_t kept)
{
    std::uint8_t* const base = buffer_.get();
    DWORD count = 0;
    if (atEnd_ || Failed()) {
        count = 0;
    } else if (!ReadFile(file_, base + kept, static_cast<DWORD>(kStreamBufferSize - kept), &count, nullptr)) {
        error_ = GetLastError();
        if (error_ == ERROR_SUCCESS)
            error_ = ERROR_INVALID_HANDLE;
        count = 0;
    }
    if (count == 0)
        atEnd_ = true;
    end_ = base + kept + count;
    std::memset(base + kept + count, 0, kWindowSize);
    return count > 0;
}

bool ByteReader::Refill()
{
    bufferOffset_ += static_cast<std::uint64_t>(end_ - buffer_.get());
    next_ = buffer_.get();
    return ReadMore(0);
}

void ByteReader::Fill()
{
    // The few bytes left move to the front and the rest of the buffer fills.
    std::uint8_t* const base = buffer_.get();
    const auto kept = static_cast<std::size_t>(end_ - next_);
    bufferOffset_ += static_cast<std::uint64_t>(next_ - base);
    std::memmove(base, next_, kept);
    next_ = base;
    end_ = base + kept;
    while (static_cast<std::size_t>(end_ - base) < kWindowSize && ReadMore(static_cast<std::size_t>(end_ - base))) {
    }
    std::memset(base + (end_ - base), 0, kWindowSize);
}

ByteWriter::ByteWriter(HANDLE file)
    : file_(file)
    , buffer_(std::make_unique<std::uint8_t[]>(kWriteBufferSize))
    , next_(buffer_.get())
    , end_(buffer_.get() + kWriteBufferSize)
{
}

void ByteWriter::Drain()
{
    auto count = static_cast<DWORD>(next_ - buffer_.get());
    if (count > 0 && !Failed()) {
        if (!WriteFile(file_, buffer_.get(), count, nullptr, nullptr)) {
            error_ = GetLastError();
            if (error_ == ERROR_SUCCESS)
                error_ = ERROR_DISK_FULL;
        }
    }
    bufferOffset_ += count;
    next_ = buffer_.get();
}

void ByteWriter::Write(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        if (next_ == end_)
            Drain();
        auto count = std::min(bytes.size(), static_cast<std::size_t>(end_ - next_));
        std::memcpy(next_, bytes.data(), count);
        next_ += count;
        bytes = bytes.subspan(count);
    }
}

void ByteWriter::PatchBigEndian32(std::uint64_t offset, std::uint32_t value)
{
    const std::uint8_t field[4] = {
        static_cast<std::uint8_t>(value >> 24),
        static_cast<std::uint8_t>(value >> 16),
        static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value),
    };
    if (offset >= bufferOffset_) {
        std::memcpy(buffer_.get() + (offset - bufferOffset_), field, sizeof field);
        return;
    }
    // The field has left the buffer, wholly or in part: put everything in the
    // file, then rewrite the field there and come back to the end.
    Drain();
    if (!Failed())
        WriteThrough(offset, field, sizeof field);
}

bool ByteWriter::WriteThrough(std::uint64_t offset, const std::uint8_t* bytes, DWORD count)
{
    LARGE_INTEGER position {};
    position.QuadPart = static_cast<LONGLONG>(offset);
    LARGE_INTEGER end {};
    end.QuadPart = static_cast<LONGLONG>(bufferOffset_);
    if (SetFilePointerEx(file_, position, nullptr, FILE_BEGIN) && WriteFile(file_, bytes, count, nullptr, nullptr)
        && SetFilePointerEx(file_, end, nullptr, FILE_BEGIN))
        return true;
    error_ = GetLastError();
    if (error_ == ERROR_SUCCESS)
        error_ = ERROR_INVALID_HANDLE;
    return false;
}

bool ByteWriter::Flush()
{
    Drain();
    return !Failed();
}
