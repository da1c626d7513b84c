// One overlapped read or write at a time on a file: started, then waited for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/api/win_api.h"
#include "platform/common/unique_handle.h"

// Waits a while for the event, a transfer's being over, or does what else
// the caller must meanwhile; false gives the transfer up.
using KeepWaiting = std::function<bool(HANDLE transferOver)>;

class FileTransfer {
public:
    // keepWaiting, when given, is called until the transfer waited for is
    // over, which its event tells; the caller's thread then never waits on
    // the file system but there.
    explicit FileTransfer(HANDLE file, KeepWaiting keepWaiting = {});
    FileTransfer(const FileTransfer&) = delete;
    FileTransfer& operator=(const FileTransfer&) = delete;
    // The buffer of a transfer under way must outlive it.
    ~FileTransfer() { Wait(); }

    void StartRead(void* buffer, DWORD count, std::uint64_t offset);
    void StartWrite(const void* buffer, DWORD count, std::uint64_t offset);
    bool Pending() const { return pending_; }

    // Waits for the transfer under way, if any.  The bytes it moved, or 0
    // with error set (ERROR_HANDLE_EOF for a read at the end of the file,
    // ERROR_OPERATION_ABORTED for one given up).
    DWORD Wait(DWORD& error);
    void Wait()
    {
        DWORD ignored;
        Wait(ignored);
    }

    // Whether a transfer was given up: its buffer is then the system's to
    // the end of the process (KeepToTheEnd), and no further one starts.
    bool GaveUp() const { return !overlapped_; }

private:
    void Start(std::uint64_t offset);
    void Started(BOOL done);
    bool WaitWhileAlive();
    void GiveUp();

    HANDLE file_;
    KeepWaiting keepWaiting_;
    UniqueHandle event_; // set when the transfer is over; with keepWaiting only
    // Its own allocation: one given up is left to the system.
    std::unique_ptr<OVERLAPPED> overlapped_ = std::make_unique<OVERLAPPED>();
    bool pending_ = false;
    DWORD startError_ = ERROR_SUCCESS;
};
