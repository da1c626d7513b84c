// The batches of files the window converts: each drop, and each list of
// files named on a command line, is one batch.  A batch that arrives while
// another is being converted waits its turn; each is converted one file
// after another, its outcome shown on the face, refusals and failures
// reported in message boxes.
#pragma once

#include <string>
#include <vector>

#include "core/app_state.h"

// Takes the files of a drop (and releases the drop) as a batch of its own;
// a drop of no files is one whose list the system could not read.
void QueueDropBatch(AppState& state, HDROP drop);
// The same for files named one by one (odelix --window FILE..., or handed
// over by a later start): a name that is passed over is reported.
void QueueNamedBatch(AppState& state, std::vector<std::string> names);

// Converts the waiting batches in the order they came, until none waits or
// the program is asked to end.  Does nothing while a batch is under way.
void RunPendingBatches(AppState& state);

// Converts one batch now.
void RunFileBatch(AppState& state, const PendingBatch& batch);
