#include "platform/linux/services/overlapped_io.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/linux/services/last_error.h"

namespace {

constexpr ULONG_PTR kPending = 0x103;

struct Transfer {
    int descriptor;
    bool write;
    char* buffer;
    DWORD count;
    OVERLAPPED* overlapped;
    std::uint64_t endSeen; // of a read: where the file ended when opened
};

// Moves all count bytes unless the file ends, an error comes or the transfer
// is cancelled; returns the bytes moved, or -1 with errno.  A short read
// that reaches the end the file was seen to have has met the end (should
// the file have grown since, the read would have brought the new bytes);
// any other is read on.
ssize_t Move(const Transfer& transfer, const std::atomic<bool>& cancelled)
{
    const off_t start =
        static_cast<off_t>((std::uint64_t {transfer.overlapped->OffsetHigh} << 32) | transfer.overlapped->Offset);
    DWORD done = 0;
    while (done < transfer.count && !cancelled.load(std::memory_order_relaxed)) {
        char* at = transfer.buffer + done;
        const DWORD left = transfer.count - done;
        const int descriptor = transfer.descriptor;
        ssize_t count =
            transfer.write ? pwrite(descriptor, at, left, start + done) : pread(descriptor, at, left, start + done);
        if (count < 0 && errno == ESPIPE) // a pipe has no offsets: it is read in order
            count = transfer.write ? write(descriptor, at, left) : read(descriptor, at, left);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return done > 0 && !transfer.write ? static_cast<ssize_t>(done) : -1;
        if (count == 0)
            break;
        done += static_cast<DWORD>(count);
        if (!transfer.write && done < transfer.count && static_cast<std::uint64_t>(start) + done >= transfer.endSeen)
            break;
    }
    return static_cast<ssize_t>(done);
}

// A transfer this small is done at once on the caller's thread when nothing
// is under way, as Windows completes a cached one within the call: handing
// it to the worker would cost more than the copy.  So is one at the start of
// its file, whatever its size: a stream's first read is waited for at once,
// and a file that fits one buffer is read and written in one transfer each,
// which then start no thread.  A transfer with an event never is: its
// caller must not wait on a file system that may not answer.
constexpr DWORD kInlineBytes = 64 * 1024;

bool DoneAtOnce(const Transfer& transfer)
{
    const bool atStart = transfer.overlapped->Offset == 0 && transfer.overlapped->OffsetHigh == 0;
    return transfer.overlapped->hEvent == nullptr && (transfer.count <= kInlineBytes || atStart);
}

// Puts a transfer's outcome where FinishOverlapped() looks, and sets its
// event.
void Complete(const Transfer& transfer, ssize_t count, int error)
{
    transfer.overlapped->Internal = count < 0 ? ErrorCodeFromErrno(error) : ERROR_SUCCESS;
    transfer.overlapped->InternalHigh = count < 0 ? 0 : static_cast<ULONG_PTR>(count);
    if (transfer.overlapped->hEvent != nullptr)
        SetEvent(transfer.overlapped->hEvent);
}

void Aborted(const Transfer& transfer)
{
    transfer.overlapped->Internal = ERROR_OPERATION_ABORTED;
    transfer.overlapped->InternalHigh = 0;
    if (transfer.overlapped->hEvent != nullptr)
        SetEvent(transfer.overlapped->hEvent);
}

// What the worker thread and the callers share.  The thread holds it too:
// a thread left behind at the end of the program, on a transfer that never
// returns, still finds it there.
struct Shared {
    std::mutex mutex;
    std::condition_variable queued;
    std::condition_variable finished;
    std::deque<Transfer> queue;
    bool stopping = false;
    bool moving = false; // the worker is carrying `current` out
    Transfer current {};
    std::atomic<bool> cancelled {false};
    bool closeCurrent = false; // its descriptor, once it is over
};

void Run(const std::shared_ptr<Shared>& shared)
{
    std::unique_lock lock(shared->mutex);
    for (;;) {
        shared->queued.wait(lock, [&] { return shared->stopping || !shared->queue.empty(); });
        if (shared->queue.empty())
            return;
        const Transfer transfer = shared->queue.front();
        shared->queue.pop_front();
        shared->current = transfer;
        shared->moving = true;
        shared->cancelled = false;
        lock.unlock();
        const ssize_t count = Move(transfer, shared->cancelled);
        const int error = errno;
        lock.lock();
        shared->moving = false;
        if (std::exchange(shared->closeCurrent, false))
            close(transfer.descriptor);
        if (shared->cancelled)
            Aborted(transfer);
        else
            Complete(transfer, count, error);
        shared->finished.notify_all();
    }
}

// The thread starts with the first transfer handed to it, so that a run
// whose transfers are all done at once starts none.
class Worker {
public:
    Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker()
    {
        bool stuck = false;
        {
            std::lock_guard lock(shared_->mutex);
            shared_->stopping = true;
            stuck = shared_->moving;
        }
        shared_->queued.notify_all();
        if (!thread_.joinable())
            return;
        // Every transfer the program still waits for is over by now: one
        // still under way was given up, on a file system that does not
        // answer, and may never return.  Its thread goes with the process.
        if (stuck)
            thread_.detach();
        else
            thread_.join();
    }

    // True when the transfer was done within the call.
    bool Start(const Transfer& transfer)
    {
        std::unique_lock lock(shared_->mutex);
        transfer.overlapped->InternalHigh = 0;
        if (DoneAtOnce(transfer) && shared_->queue.empty() && !shared_->moving) {
            // Nothing started earlier can still overtake or be overtaken.
            lock.unlock();
            const ssize_t count = Move(transfer, notCancelled_);
            Complete(transfer, count, errno);
            return true;
        }
        transfer.overlapped->Internal = kPending;
        if (transfer.overlapped->hEvent != nullptr)
            ResetEvent(transfer.overlapped->hEvent);
        shared_->queue.push_back(transfer);
        if (!thread_.joinable())
            StartThread();
        lock.unlock();
        shared_->queued.notify_one();
        return false;
    }

    BOOL Finish(OVERLAPPED* overlapped, DWORD* transferred, BOOL wait)
    {
        std::unique_lock lock(shared_->mutex);
        if (wait)
            shared_->finished.wait(lock, [&] { return overlapped->Internal != kPending; });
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

    BOOL Cancel(int descriptor, OVERLAPPED* overlapped)
    {
        std::lock_guard lock(shared_->mutex);
        auto wanted = [&](const Transfer& transfer) {
            return overlapped ? transfer.overlapped == overlapped : transfer.descriptor == descriptor;
        };
        bool found = false;
        for (auto it = shared_->queue.begin(); it != shared_->queue.end();) {
            if (!wanted(*it)) {
                ++it;
                continue;
            }
            Aborted(*it);
            it = shared_->queue.erase(it);
            found = true;
        }
        if (shared_->moving && wanted(shared_->current)) {
            shared_->cancelled = true;
            found = true;
        }
        if (found)
            shared_->finished.notify_all();
        else
            SetLastError(ERROR_NOT_FOUND);
        return found ? TRUE : FALSE;
    }

    // A descriptor that a transfer is being carried out on is closed when
    // that is over, as Windows keeps a file whose handle was closed until
    // its transfers are: its number cannot go to another file meanwhile.
    bool CloseWhenMoved(int descriptor)
    {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->moving || shared_->current.descriptor != descriptor)
            return false;
        shared_->closeCurrent = true;
        return true;
    }

private:
    // The signals that end the program go to its own thread, whose waits
    // they wake, never to this one.
    void StartThread()
    {
        sigset_t ending;
        sigemptyset(&ending);
        for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
            sigaddset(&ending, signal);
        sigset_t previous;
        pthread_sigmask(SIG_BLOCK, &ending, &previous);
        thread_ = std::thread([shared = shared_] { Run(shared); });
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }

    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    const std::atomic<bool> notCancelled_ {false};
    std::thread thread_;
};

Worker& TheWorker()
{
    static Worker worker;
    return worker;
}

} // namespace

bool StartOverlapped(int descriptor, bool write, void* buffer, DWORD count, OVERLAPPED* overlapped,
                     std::uint64_t endSeen)
{
    return TheWorker().Start({descriptor, write, static_cast<char*>(buffer), count, overlapped, endSeen});
}

BOOL FinishOverlapped(OVERLAPPED* overlapped, DWORD* transferred, BOOL wait)
{
    return TheWorker().Finish(overlapped, transferred, wait);
}

BOOL CancelOverlapped(int descriptor, OVERLAPPED* overlapped)
{
    return TheWorker().Cancel(descriptor, overlapped);
}

bool CloseWhenMoved(int descriptor)
{
    return TheWorker().CloseWhenMoved(descriptor);
}
