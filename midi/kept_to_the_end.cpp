#include "midi/kept_to_the_end.h"

#include <mutex>
#include <vector>

namespace {

struct Kept {
    std::mutex mutex;
    std::vector<std::unique_ptr<OVERLAPPED>> overlapped;
    std::vector<UniqueHandle> events;
    std::vector<std::unique_ptr<std::uint8_t[]>> buffers;
};

// Never destroyed, not even as the program's statics are: the system may
// still complete a transfer into it while they go.
Kept& TheKept()
{
    static Kept& kept = *new Kept;
    return kept;
}

} // namespace

void KeepToTheEnd(std::unique_ptr<OVERLAPPED> overlapped, UniqueHandle event)
{
    Kept& kept = TheKept();
    const std::lock_guard lock(kept.mutex);
    kept.overlapped.push_back(std::move(overlapped));
    kept.events.push_back(std::move(event));
}

void KeepToTheEnd(std::unique_ptr<std::uint8_t[]> buffer)
{
    Kept& kept = TheKept();
    const std::lock_guard lock(kept.mutex);
    kept.buffers.push_back(std::move(buffer));
}
