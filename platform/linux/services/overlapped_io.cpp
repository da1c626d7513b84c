#include "platform/linux/services/overlapped_io.h"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/linux/services/last_error.h"

namespace {

constexpr ULONG_PTR kPending = 0x103;

struct Transfer {
    int descriptor;
    bool write;
    char* buffer;
    DWORD count;
    OVERLAPPED* overlapped;
};

// Moves all count bytes unless the file ends or an error comes; returns the
// bytes moved, or -1 with errno.
ssize_t Move(const Transfer& transfer)
{
    const off_t start =
        static_cast<off_t>((std::uint64_t {transfer.overlapped->OffsetHigh} << 32) | transfer.overlapped->Offset);
    DWORD done = 0;
    while (done < transfer.count) {
        char* at = transfer.buffer + done;
        const DWORD left = transfer.count - done;
        ssize_t count = transfer.write ? pwrite(transfer.descriptor, at, left, start + done)
                                       : pread(transfer.descriptor, at, left, start + done);
        if (count < 0 && errno == ESPIPE) // a pipe has no offsets: it is read in order
            count = transfer.write ? write(transfer.descriptor, at, left) : read(transfer.descriptor, at, left);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return done > 0 && !transfer.write ? static_cast<ssize_t>(done) : -1;
        if (count == 0)
            break;
        done += static_cast<DWORD>(count);
    }
    return static_cast<ssize_t>(done);
}

// A transfer this small is done at once on the caller's thread when nothing
// is under way, as Windows completes a cached one within the call: handing
// it to the worker would cost more than the copy.  So is one at the start of
// its file, whatever its size: a stream's first read is waited for at once,
// and a file that fits one buffer is read and written in one transfer each,
// which then start no thread.
constexpr DWORD kInlineBytes = 64 * 1024;

bool DoneAtOnce(const Transfer& transfer)
{
    const bool atStart = transfer.overlapped->Offset == 0 && transfer.overlapped->OffsetHigh == 0;
    return transfer.count <= kInlineBytes || atStart;
}

// The thread starts with the first transfer handed to it, so that a run
// whose transfers are all done at once starts none.
class Worker {
public:
    Worker() = default;
    ~Worker()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        queued_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    // True when the transfer was done within the call.
    bool Start(const Transfer& transfer)
    {
        std::unique_lock lock(mutex_);
        transfer.overlapped->InternalHigh = 0;
        if (DoneAtOnce(transfer) && queue_.empty() && !moving_) {
            // Nothing started earlier can still overtake or be overtaken.
            lock.unlock();
            Complete(transfer, Move(transfer));
            return true;
        }
        transfer.overlapped->Internal = kPending;
        queue_.push_back(transfer);
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
        lock.unlock();
        queued_.notify_one();
        return false;
    }

    BOOL Finish(OVERLAPPED* overlapped, DWORD* transferred, BOOL wait)
    {
        std::unique_lock lock(mutex_);
        if (wait)
            finished_.wait(lock, [&] { return overlapped->Internal != kPending; });
        if (overlapped->Internal == kPending) {
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        if (transferred)
            *transferred = static_cast<DWORD>(overlapped->InternalHigh);
        const auto status = static_cast<DWORD>(overlapped->Internal);
        if (status != ERROR_SUCCESS) {
            SetLastError(status);
            return FALSE;
        }
        return TRUE;
    }

private:
    void Run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            const Transfer transfer = queue_.front();
            queue_.pop_front();
            moving_ = true;
            lock.unlock();
            const ssize_t count = Move(transfer);
            const int error = errno;
            lock.lock();
            moving_ = false;
            errno = error;
            Complete(transfer, count);
            finished_.notify_all();
        }
    }

    // Puts a transfer's outcome where FinishOverlapped() looks.
    static void Complete(const Transfer& transfer, ssize_t count)
    {
        transfer.overlapped->Internal = count < 0 ? ErrorCodeFromErrno(errno) : ERROR_SUCCESS;
        transfer.overlapped->InternalHigh = count < 0 ? 0 : static_cast<ULONG_PTR>(count);
    }

    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable finished_;
    std::deque<Transfer> queue_;
    bool stopping_ = false;
    bool moving_ = false; // the worker is carrying a transfer out
    std::thread thread_;
};

Worker& TheWorker()
{
    static Worker worker;
    return worker;
}

} // namespace

bool StartOverlapped(int descriptor, bool write, void* buffer, DWORD count, OVERLAPPED* overlapped)
{
    return TheWorker().Start({descriptor, write, static_cast<char*>(buffer), count, overlapped});
}

BOOL FinishOverlapped(OVERLAPPED* overlapped, DWORD* transferred, BOOL wait)
{
    return TheWorker().Finish(overlapped, transferred, wait);
}
