#include "midi/file_transfer.h"

#include "midi/kept_to_the_end.h"

namespace {

UniqueHandle NewEvent()
{
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    return event ? UniqueHandle(event) : UniqueHandle();
}

} // namespace

FileTransfer::FileTransfer(HANDLE file, KeepWaiting keepWaiting) : file_(file), keepWaiting_(std::move(keepWaiting))
{
    // Without an event the transfers are waited for as usual.
    if (keepWaiting_)
        event_ = NewEvent();
}

void FileTransfer::Start(std::uint64_t offset)
{
    Wait();
    *overlapped_ = OVERLAPPED {};
    overlapped_->Offset = static_cast<DWORD>(offset);
    overlapped_->OffsetHigh = static_cast<DWORD>(offset >> 32);
    overlapped_->hEvent = event_.Valid() ? event_.Get() : nullptr;
}

void FileTransfer::StartRead(void* buffer, DWORD count, std::uint64_t offset)
{
    if (GaveUp()) {
        pending_ = true;
        startError_ = ERROR_OPERATION_ABORTED;
        return;
    }
    Start(offset);
    Started(ReadFile(file_, buffer, count, nullptr, overlapped_.get()));
}

void FileTransfer::StartWrite(const void* buffer, DWORD count, std::uint64_t offset)
{
    if (GaveUp()) {
        pending_ = true;
        startError_ = ERROR_OPERATION_ABORTED;
        return;
    }
    Start(offset);
    Started(WriteFile(file_, buffer, count, nullptr, overlapped_.get()));
}

void FileTransfer::Started(BOOL done)
{
    pending_ = true;
    // A transfer that did not start has its error kept here, since the
    // system reports nothing for it.
    const DWORD error = done ? ERROR_SUCCESS : GetLastError();
    startError_ = error == ERROR_IO_PENDING ? ERROR_SUCCESS : error;
}

// False when keepWaiting gave the transfer up.
bool FileTransfer::WaitWhileAlive()
{
    for (;;) {
        // Most transfers read ahead are over by the time they are wanted.
        DWORD ignored = 0;
        if (GetOverlappedResult(file_, overlapped_.get(), &ignored, FALSE) || GetLastError() != ERROR_IO_INCOMPLETE)
            return true;
        if (!keepWaiting_(event_.Get()))
            return false;
    }
}

// The transfer is asked to end, but may never: what it writes into stays.
void FileTransfer::GiveUp()
{
    CancelIoEx(file_, overlapped_.get());
    KeepToTheEnd(std::move(overlapped_), std::move(event_));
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
    if (event_.Valid() && !WaitWhileAlive()) {
        GiveUp();
        error = ERROR_OPERATION_ABORTED;
        return 0;
    }
    DWORD count = 0;
    if (!GetOverlappedResult(file_, overlapped_.get(), &count, TRUE)) {
        error = GetLastError();
        if (error == ERROR_SUCCESS)
            error = ERROR_INVALID_HANDLE;
        return 0;
    }
    return count;
}
