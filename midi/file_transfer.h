// One overlapped read or write at a time on a file: started, then waited for.
#pragma once

#include <cstdint>

#include "platform/api/win_api.h"

class FileTransfer {
public:
    explicit FileTransfer(HANDLE file) : file_(file) {}
    FileTransfer(const FileTransfer&) = delete;
    FileTransfer& operator=(const FileTransfer&) = delete;
    // The buffer of a transfer under way must outlive it.
    ~FileTransfer() { Wait(); }

    void StartRead(void* buffer, DWORD count, std::uint64_t offset);
    void StartWrite(const void* buffer, DWORD count, std::uint64_t offset);
    bool Pending() const { return pending_; }

    // Waits for the transfer under way, if any.  The bytes it moved, or 0
    // with error set (ERROR_HANDLE_EOF for a read at the end of the file).
    DWORD Wait(DWORD& error);
    void Wait()
    {
        DWORD ignored;
        Wait(ignored);
    }

private:
    void Started(BOOL done);

    HANDLE file_;
    OVERLAPPED overlapped_ {};
    bool pending_ = false;
    DWORD startError_ = ERROR_SUCCESS;
};
