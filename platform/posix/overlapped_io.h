// Overlapped reads and writes over POSIX: one worker thread carries them out
// in the order they were started, while the caller goes on.
#pragma once

#include "platform/win_api.h"

// Starts the transfer; its outcome lands in *overlapped, for
// GetOverlappedResult.
void StartOverlapped(int descriptor, bool write, void* buffer, DWORD count, OVERLAPPED* overlapped);

// Waits for the transfer (or looks, without bWait) and reports it as
// GetOverlappedResult does.
BOOL FinishOverlapped(OVERLAPPED* overlapped, DWORD* transferred, BOOL wait);
