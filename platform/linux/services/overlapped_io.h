// Overlapped reads and writes over POSIX: one worker thread carries them out
// in the order they were started, while the caller goes on; a small one
// started while nothing is under way is done within the call, unless it has
// an event to set (the caller then waits for other things meanwhile).
#pragma once

#include <cstdint>

#include "platform/api/win_api.h"

// Starts the transfer; its outcome lands in *overlapped, for
// GetOverlappedResult, and sets overlapped->hEvent if any.  True when it is
// already done.  A read moves all count bytes unless the file ends: a read
// that the system cuts short is read on until the file ends, except where
// it reaches endSeen, the size the file had when it was opened (given only
// for a file that this process does not write): there the file has ended,
// and a read more would only say so.
bool StartOverlapped(int descriptor, bool write, void* buffer, DWORD count, OVERLAPPED* overlapped,
                     std::uint64_t endSeen = UINT64_MAX);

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
