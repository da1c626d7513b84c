// Overlapped reads and writes over POSIX: one worker thread carries them out
// in the order they were started, while the caller goes on; a small one
// started while nothing is under way is done within the call, unless it has
// an event to set (the caller then waits for other things meanwhile).
#pragma once

#include "platform/api/win_api.h"

// Starts the transfer; its outcome lands in *overlapped, for
// GetOverlappedResult, and sets overlapped->hEvent if any.  True when it is
// already done.
bool StartOverlapped(int descriptor, bool write, void* buffer, DWORD count, OVERLAPPED* overlapped);

// Waits for the transfer (or looks, without bWait) and reports it as
// GetOverlappedResult does.
BOOL FinishOverlapped(OVERLAPPED* overlapped, DWORD* transferred, BOOL wait);

// Cancels the transfer, or every one on the descriptor when overlapped is
// nullptr, as CancelIoEx does.
BOOL CancelOverlapped(int descriptor, OVERLAPPED* overlapped);

// Whether a transfer is being carried out on the descriptor, which is then
// closed when it is over (as CloseHandle on Windows leaves the file to its
// transfers); false when the caller closes it.
bool CloseWhenMoved(int descriptor);
