#include "midi/byte_streams.h"

#include <algorithm>
#include <cstring>

#include "midi/kept_to_the_end.h"

namespace {

// The buffers of a stream whose transfer was given up may still be written
// into by the system.
void KeepBuffersOf(FileTransfer& transfer, std::array<std::unique_ptr<std::uint8_t[]>, 2>& buffers)
{
    transfer.Wait();
    if (!transfer.GaveUp())
        return;
    for (auto& buffer : buffers)
        KeepToTheEnd(std::move(buffer));
}

} // namespace

// A read buffer holds room for the bytes carried over, the data, and the
// zeros that follow it.
ByteReader::ByteReader(HANDLE file, std::size_t bufferSize, KeepWaiting keepWaiting)
    : bufferSize_(std::max(bufferSize, 2 * kWindowSize)),
      buffers_ {std::make_unique_for_overwrite<std::uint8_t[]>(kWindowSize + bufferSize_ + kWindowSize),
                std::make_unique_for_overwrite<std::uint8_t[]>(kWindowSize + bufferSize_ + kWindowSize)},
      read_(file, std::move(keepWaiting))
{
    // Nothing is held yet: the current buffer is empty at the place where
    // its data would start.
    next_ = end_ = buffers_[0].get() + kWindowSize;
    origin_ = 0 - static_cast<std::uint64_t>(kWindowSize);
    StartRead(1);
}

ByteReader::~ByteReader()
{
    KeepBuffersOf(read_, buffers_);
}

void ByteReader::StartRead(int buffer)
{
    read_.StartRead(buffers_[buffer].get() + kWindowSize, static_cast<DWORD>(bufferSize_), readOffset_);
}

// The bytes the read under way brought, 0 at the end of the file or on error.
DWORD ByteReader::FinishRead()
{
    DWORD error;
    const DWORD count = read_.Wait(error);
    if (error != ERROR_SUCCESS && error != ERROR_HANDLE_EOF)
        error_ = error;
    return count;
}

bool ByteReader::NextBuffer(std::size_t kept)
{
    if (atEnd_ || Failed() || !read_.Pending())
        return false;
    if (onEachBuffer_ && !onEachBuffer_(readOffset_)) {
        FinishRead();
        error_ = ERROR_OPERATION_ABORTED;
        return false;
    }
    const DWORD count = FinishRead();
    if (count == 0) {
        atEnd_ = true;
        std::memset(const_cast<std::uint8_t*>(end_), 0, kWindowSize);
        return false;
    }
    const int other = 1 - current_;
    std::uint8_t* const data = buffers_[other].get() + kWindowSize;
    std::memcpy(data - kept, end_ - kept, kept);
    std::memset(data + count, 0, kWindowSize);
    origin_ = readOffset_ - kWindowSize;
    readOffset_ += count;
    current_ = other;
    next_ = data - kept;
    end_ = data + count;
    // A short read has met the end of the file: nothing more to read ahead.
    if (count == bufferSize_)
        StartRead(1 - current_);
    return true;
}

ByteWriter::ByteWriter(HANDLE file, std::size_t bufferSize, KeepWaiting keepWaiting)
    : bufferSize_(std::max<std::size_t>(bufferSize, 1)),
      buffers_ {std::make_unique_for_overwrite<std::uint8_t[]>(bufferSize_),
                std::make_unique_for_overwrite<std::uint8_t[]>(bufferSize_)},
      next_(buffers_[0].get()),
      end_(buffers_[0].get() + bufferSize_),
      write_(file, std::move(keepWaiting))
{
}

ByteWriter::~ByteWriter()
{
    KeepBuffersOf(write_, buffers_);
}

void ByteWriter::StartWrite(const void* bytes, DWORD count, std::uint64_t offset)
{
    writeCount_ = count;
    write_.StartWrite(bytes, count, offset);
}

void ByteWriter::FinishWrite()
{
    DWORD error;
    const DWORD count = write_.Wait(error);
    if (error_ == ERROR_SUCCESS && (error != ERROR_SUCCESS || count != writeCount_))
        error_ = error != ERROR_SUCCESS ? error : ERROR_DISK_FULL;
}

void ByteWriter::Drain()
{
    const auto count = static_cast<DWORD>(next_ - Buffer());
    if (write_.Pending())
        FinishWrite();
    if (count > 0 && !Failed()) {
        StartWrite(Buffer(), count, bufferOffset_);
        current_ = 1 - current_;
    }
    bufferOffset_ += count;
    next_ = Buffer();
    end_ = Buffer() + bufferSize_;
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
        std::memcpy(Buffer() + (offset - bufferOffset_), field, sizeof field);
        return;
    }
    // The field has left the buffer, wholly or in part: put everything in the
    // file, then rewrite the field there.
    if (!Flush())
        return;
    StartWrite(field, sizeof field, offset);
    FinishWrite();
}

bool ByteWriter::Flush()
{
    Drain();
    if (write_.Pending())
        FinishWrite();
    return !Failed();
}
