#include "midi/file_transfer.h"

namespace {

OVERLAPPED At(std::uint64_t offset)
{
    OVERLAPPED overlapped {};
    overlapped.Offset = static_cast<DWORD>(offset);
    overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return overlapped;
}

} // namespace

void FileTransfer::StartRead(void* buffer, DWORD count, std::uint64_t offset)
{
    Wait();
    overlapped_ = At(offset);
    Started(ReadFile(file_, buffer, count, nullptr, &overlapped_));
}

void FileTransfer::StartWrite(const void* buffer, DWORD count, std::uint64_t offset)
{
    Wait();
    overlapped_ = At(offset);
    Started(WriteFile(file_, buffer, count, nullptr, &overlapped_));
}

void FileTransfer::Started(BOOL done)
{
    pending_ = true;
    // A transfer that did not start has its error kept here, since the
    // system reports nothing for it.
    const DWORD error = done ? ERROR_SUCCESS : GetLastError();
    startError_ = error == ERROR_IO_PENDING ? ERROR_SUCCESS : error;
}

DWORD FileTransfer::Wait(DWORD& error)
{
    error = ERROR_SUCCESS;
    if (!pending_)
        return 0;
    pending_ = false;
    if (startError_ != ERROR_SUCCESS) {
        error = startError_;
        return 0;
    }
    DWORD count = 0;
    if (!GetOverlappedResult(file_, &overlapped_, &count, TRUE)) {
        error = GetLastError();
        if (error == ERROR_SUCCESS)
            error = ERROR_INVALID_HANDLE;
        return 0;
    }
    return count;
}
