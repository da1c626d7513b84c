#include "app/drop_batch.h"

#include <iterator>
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

bool HasMoreFiles(const AppState& state)
{
    return state.nextInBatch < state.currentBatch.names.size();
}

// The names of the batch that named files join: the last one that came,
// when it is one of named files that has not shown its outcome and has not
// waited out its quiet time.
std::vector<std::string>* NamesToJoin(AppState& state)
{
    if (!state.pendingBatches.empty())
        return state.pendingBatches.back().named ? &state.pendingBatches.back().names : nullptr;
    if (state.batchRunning && state.currentBatch.named && state.batchStage != BatchStage::Due)
        return &state.currentBatch.names;
    return nullptr;
}

void StartBatch(AppState& state, PendingBatch batch)
{
    state.batchRunning = kFlagOn;
    state.batchStage = BatchStage::Converting;
    state.currentBatch = std::move(batch);
    state.nextInBatch = 0;
    state.batchFailures.clear();
    state.convertedCount = 0;
    state.refusedCount = 0;
    state.failedCount = 0;
}

void ShowOutcome(AppState& state)
{
    KillTimer(state.mainWindow, kBatchQuietTimer);
    state.batchRunning = kFlagOff;
    state.batchStage = BatchStage::Converting;
    const std::vector<FailedFile> failures = std::move(state.batchFailures);
    state.batchFailures.clear();
    state.currentBatch = PendingBatch {};
    state.nextInBatch = 0;
    if (state.interactive)
        ShowBatchResult(state, state.convertedCount);
    const std::string& caption = Text(state, TextRow::AppTitle);
    if (state.refusedCount > 0)
        MessageBox(state.mainWindow, RefusalMessage(state, state.refusedCount).c_str(), caption.c_str(), MB_OK);
    if (!failures.empty() && !state.exitRequested)
        MessageBox(state.mainWindow, FailureMessage(state, failures).c_str(), caption.c_str(), MB_OK);
}

// Converts the batch's files from the next one on, also those that join it
// meanwhile.  False when the program was asked to end.
bool ConvertFiles(AppState& state)
{
    state.batchStage = BatchStage::Converting;
    // By index: names handed over while a file converts are appended.
    while (HasMoreFiles(state)) {
        // A request to end stops the batch after the file being converted.
        if (state.exitRequested)
            return false;
        const std::string name = state.currentBatch.names[state.nextInBatch++];
        if (!HasMidExtension(name)) {
            if (state.currentBatch.named && !name.empty())
                state.batchFailures.push_back(FailedFile {name, PassedOver()});
            continue;
        }
        ProcessFile(state, name);
        if (state.lastOutcome.result == FileResult::Failed)
            state.batchFailures.push_back(FailedFile {name, state.lastOutcome});
    }
    return !state.exitRequested;
}

// Past the batch's last file: named files wait out the quiet time first,
// unless another batch already waits.
void AfterLastFile(AppState& state)
{
    if (state.currentBatch.named && state.pendingBatches.empty() && state.batchQuietMilliseconds > 0 &&
        SetTimer(state.mainWindow, kBatchQuietTimer, state.batchQuietMilliseconds, nullptr)) {
        state.batchStage = BatchStage::Waiting;
        return;
    }
    ShowOutcome(state);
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
    if (std::vector<std::string>* joined = NamesToJoin(state)) {
        joined->insert(joined->end(), std::make_move_iterator(names.begin()), std::make_move_iterator(names.end()));
        return;
    }
    state.pendingBatches.push_back(PendingBatch {std::move(names), true});
}

bool BatchWorkWaiting(const AppState& state)
{
    if (!state.pendingBatches.empty())
        return true;
    return state.batchRunning && state.batchStage != BatchStage::Converting &&
        (state.batchStage == BatchStage::Due || HasMoreFiles(state));
}

void RunPendingBatches(AppState& state)
{
    if (state.batchRunning && state.batchStage == BatchStage::Converting)
        return;
    while (!state.exitRequested) {
        if (state.batchRunning) {
            if (HasMoreFiles(state)) {
                KillTimer(state.mainWindow, kBatchQuietTimer);
            } else if (state.batchStage == BatchStage::Due || !state.pendingBatches.empty()) {
                // A drop or another batch ends the quiet time at once.
                ShowOutcome(state);
                continue;
            } else {
                return;
            }
        } else if (!state.pendingBatches.empty()) {
            PendingBatch batch = std::move(state.pendingBatches.front());
            state.pendingBatches.pop_front();
            // The face and the counts stay those of the last batch.
            if (batch.unreadable) {
                MessageBox(state.mainWindow, UnreadableDropText(state.language).c_str(),
                           Text(state, TextRow::AppTitle).c_str(), MB_OK);
                continue;
            }
            StartBatch(state, std::move(batch));
        } else {
            return;
        }
        if (!ConvertFiles(state)) {
            state.batchRunning = kFlagOff;
            return;
        }
        AfterLastFile(state);
    }
}

void EndBatchQuietTime(AppState& state)
{
    KillTimer(state.mainWindow, kBatchQuietTimer);
    if (state.batchRunning && state.batchStage == BatchStage::Waiting)
        state.batchStage = BatchStage::Due;
}
