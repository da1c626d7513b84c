#include "app/drop_batch.h"

#include <utility>

#include "app/failure_report.h"
#include "app/outcome_text.h"
#include "app/process_file.h"
#include "ui/main_face.h"
#include "ui/text_table.h"

namespace {

// The 32-bit form of the count query (the 16-bit one was 0xFFFF).
constexpr UINT kCountQuery = 0xFFFFFFFF;

std::string DroppedName(HDROP drop, UINT index)
{
    // Room for the whole name: a path cut short could name another file.
    const UINT length = DragQueryFile(drop, index, nullptr, 0);
    std::string name(std::size_t(length) + 1, ' ');
    const UINT copied = DragQueryFile(drop, index, name.data(), length + 1);
    name.resize(copied);
    return name;
}

} // namespace

void QueueDropBatch(AppState& state, HDROP drop)
{
    const UINT count = DragQueryFile(drop, kCountQuery, nullptr, 0);
    PendingBatch batch;
    for (UINT index = 0; index < count; ++index)
        batch.names.push_back(DroppedName(drop, index));
    DragFinish(drop);
    batch.unreadable = batch.names.empty();
    state.pendingBatches.push_back(std::move(batch));
}

void QueueNamedBatch(AppState& state, std::vector<std::string> names)
{
    state.pendingBatches.push_back(PendingBatch {std::move(names), true});
}

void RunPendingBatches(AppState& state)
{
    if (state.batchRunning)
        return;
    while (!state.exitRequested && !state.pendingBatches.empty()) {
        const PendingBatch batch = std::move(state.pendingBatches.front());
        state.pendingBatches.pop_front();
        RunFileBatch(state, batch);
    }
}

void RunFileBatch(AppState& state, const PendingBatch& batch)
{
    // The face and the counts stay those of the last batch.
    if (batch.unreadable) {
        MessageBox(state.mainWindow, UnreadableDropText(state.language).c_str(), Text(state, TextRow::AppTitle).c_str(),
                   MB_OK);
        return;
    }
    state.batchRunning = kFlagOn;
    state.convertedCount = 0;
    state.refusedCount = 0;
    state.failedCount = 0;
    std::vector<FailedFile> failures;
    for (const std::string& name : batch.names) {
        // A request to end stops the batch after the file being converted.
        if (state.exitRequested)
            break;
        if (!HasMidExtension(name)) {
            if (batch.named && !name.empty())
                failures.push_back(FailedFile {name, PassedOver()});
            continue;
        }
        ProcessFile(state, name);
        if (state.lastOutcome.result == FileResult::Failed)
            failures.push_back(FailedFile {name, state.lastOutcome});
    }
    state.batchRunning = kFlagOff;
    if (state.exitRequested)
        return;
    if (state.interactive)
        ShowBatchResult(state, state.convertedCount);
    const std::string& caption = Text(state, TextRow::AppTitle);
    if (state.refusedCount > 0)
        MessageBox(state.mainWindow, RefusalMessage(state, state.refusedCount).c_str(), caption.c_str(), MB_OK);
    if (!failures.empty() && !state.exitRequested)
        MessageBox(state.mainWindow, FailureMessage(state, failures).c_str(), caption.c_str(), MB_OK);
}
