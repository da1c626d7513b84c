// The batches of files the window converts: each drop is one batch; the
// files named on a command line (odelix --window FILE...) and the names
// that later starts hand over while that batch runs, or within a quiet
// time after its last file, are one batch together.  A batch that arrives
// while another is being converted waits its turn; each is converted one
// file after another, its outcome shown on the face, refusals and failures
// reported in message boxes.
#pragma once

#include <string>
#include <vector>

#include "records/app_state.h"

// The main window's timer that ends a batch's quiet time.
inline constexpr UINT_PTR kBatchQuietTimer = 1;

// Takes the files of a drop (and releases the drop) as a batch of its own;
// a drop of no files is one whose list the system could not read.
void QueueDropBatch(AppState& state, HDROP drop);
// The same for files named one by one: a name that is passed over is
// reported.  They join the batch of named files that came last when
// nothing came after it and it has not shown its outcome yet.
void QueueNamedBatch(AppState& state, std::vector<std::string> names);

// Whether RunPendingBatches has work now: a batch waits, or the batch
// under way has more files or has waited out its quiet time.
bool BatchWorkWaiting(const AppState& state);

// Converts the waiting batches in the order they came, until none waits, a
// batch waits out its quiet time (the main window's WM_TIMER ends it,
// through EndBatchQuietTime) or the program is asked to end.  Does
// nothing while a file is being converted.
void RunPendingBatches(AppState& state);

// WM_TIMER kBatchQuietTimer: no more names came in the quiet time; the
// next RunPendingBatches shows the batch's outcome.
void EndBatchQuietTime(AppState& state);
