#include "midi/byte_streams.h"

#include <algorithm>
#include <cstring>

ByteReader::ByteReader(HANDLE file)
    : file_(file)
    , buffer_(std::make_unique<std::uint8_t[]>(kStreamBufferSize))
    , next_(buffer_.get())
    , end_(buffer_.get())
{
}

bool ByteReader::Refill()
{
    if (Failed())
        return false;
    bufferOffset_ += static_cast<std::uint64_t>(end_ - buffer_.get());
    next_ = end_ = buffer_.get();
    DWORD count = 0;
    if (!ReadFile(file_, buffer_.get(), static_cast<DWORD>(kStreamBufferSize), &count, nullptr)) {
        error_ = GetLastError();
        if (error_ == ERROR_SUCCESS)
            error_ = ERROR_INVALID_HANDLE;
        return false;
    }
    end_ = buffer_.get() + count;
    return count > 0;
}

std::span<const std::uint8_t> ByteReader::Take(std::uint64_t maxCount)
{
    if (next_ == end_ && !Refill())
        return {};
    auto available = static_cast<std::uint64_t>(end_ - next_);
    auto count = static_cast<std::size_t>(std::min(available, maxCount));
    std::span<const std::uint8_t> bytes(next_, count);
    next_ += count;
    return bytes;
}

ByteWriter::ByteWriter(HANDLE file)
    : file_(file)
    , buffer_(std::make_unique<std::uint8_t[]>(kStreamBufferSize))
    , next_(buffer_.get())
    , end_(buffer_.get() + kStreamBufferSize)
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
