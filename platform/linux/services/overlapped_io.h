// Overlapped reads and writes over POSIX: one worker thread carries them out
// in the order they were started, while the caller goes on; a small one
// started while nothing is under way is done within the call.
#pragma once

#include "platform/api/win_api.h"

// Starts the transfer; its outcome lands in *overlapped, for
// GetOverlappedResult.  True when it is already done.
bool StartOverlapped(int descriptor, bool write, void* buffer, DWORD count, OVERLAPPED* overlapped);

// Waits for the transfer (or looks, without bWait) and reports it as
// GetOverlappedResult does.
BOOL FinishOverlapped(OVERLAPPED* overlapped, DWORD* transferred, BOOL wait);
