// The window stays alive while a batch converts: between files and within a
// big one, the messages waiting for the program are handled (paints, the
// window manager's questions, a drag, a close request, further drops, which
// wait their turn), and a file that takes long shows how far it is.
#pragma once

#include <cstdint>
#include <string>

#include "records/app_state.h"

// How often the messages are handled while a batch works, at most.
inline constexpr DWORD kPumpIntervalMilliseconds = 20;
// A file that takes longer than this shows its share done, updated at most
// every kShareIntervalMilliseconds.
inline constexpr DWORD kShowShareAfterMilliseconds = 1000;
inline constexpr DWORD kShareIntervalMilliseconds = 100;
// A file that would take longer than this to finish is abandoned when the
// program is asked to end, so that it ends well within a second; so is one
// not finished this long after the request, whatever its reads are doing.
inline constexpr DWORD kFinishWithinMilliseconds = 250;

// Handles the messages waiting now, without waiting for more.
void PumpBatchMessages(AppState& state);

// state.showProgress in window mode: shows the file about to be converted
// and starts its clock.
void ShowFileStarting(AppState& state, const std::string& shownName);
// state.keepAlive in window mode.
bool KeepWindowAlive(AppState& state, std::uint64_t done, std::uint64_t total);
// state.keepWaiting in window mode: waits up to kPumpIntervalMilliseconds.
bool KeepWindowWaiting(AppState& state, HANDLE transferOver);
