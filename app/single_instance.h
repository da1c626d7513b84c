// One window for every file the desktop hands over: a window-mode start
// while the user's window is open (on Linux: on the same display) hands its
// files to that window and ends, so that one program alone keeps the
// settings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "records/app_state.h"

// COPYDATASTRUCT::dwData of a block of handed-over file names.
inline constexpr ULONG_PTR kHandedFilesTag = 0x4F444C46; // "ODLF"
// What one block may hold, and what may wait in the window for its turn:
// more is refused with kHandOverFull, and the start keeps its files.
inline constexpr std::size_t kLargestHandOver = 4u << 20;
inline constexpr std::size_t kMostHandedNames = 50000;
inline constexpr std::size_t kMostWaitingNames = 100000;
inline constexpr std::size_t kMostWaitingBytes = 32u << 20;
// The window's answer to a block it has no room for (TRUE: taken).
inline constexpr LRESULT kHandOverFull = 2;
// The mutex that the program with the window owns until its settings are
// written.  The Windows setup waits for it (and the main window's class) to
// go before it replaces or removes the program.
inline constexpr const char* kInstanceMutexName = "Local\\TunariOdelix";

// The names as WM_COPYDATA carries them: UTF-8, joined by NULs.
std::string JoinHandedNames(const std::vector<std::string>& names);
// The names in such a block; nothing when the block is not one.  Empty
// names are left out.
std::optional<std::vector<std::string>> SplitHandedNames(const COPYDATASTRUCT& copy);
// How many names SplitHandedNames finds in such a block of `size` bytes,
// counted without taking it apart.
std::size_t CountHandedNames(const char* bytes, std::size_t size);

// How long a start waits for the other program's window to show, for that
// window to answer, and for the claim once the window did not take the
// files (it may be closing).
struct HandOverBounds {
    DWORD windowWait = 10000;
    UINT answer = 5000;
    DWORD afterRefusal = 1000;
};

// The claim to be the program with the window, held while it lives.
class WindowInstance {
public:
    // Takes the claim; when another program holds it, waits for that one's
    // main window and hands it state.windowFiles, each made absolute
    // against the current folder.  When that program ends first the claim
    // is taken after all.  When it shows no window in time, or its window
    // does not take the files (it closes the request, refuses it or does
    // not answer) and the claim does not come free soon after, this one
    // keeps them and goes on without the claim; so too at once when they
    // are more than a block holds, or the window says it is full.
    explicit WindowInstance(const AppState& state, HandOverBounds bounds = {});
    WindowInstance(const WindowInstance&) = delete;
    WindowInstance& operator=(const WindowInstance&) = delete;
    ~WindowInstance();

    // The files went to the other program's window and it said it took
    // them: end with status 0, without a window and without touching the
    // settings.
    bool HandedOver() const { return handedOver_; }
    // True while this program holds the claim.  One that went on without
    // it takes it here once the program that held it has ended, so that
    // the next start hands its files to this window.
    bool Claim();

private:
    enum class HandOver { NoWindow, Taken, Refused, Full };
    HandOver TryHandOver(const std::string& names, UINT answerMilliseconds) const;

    HANDLE mutex_ = nullptr;
    bool owned_ = false;
    bool handedOver_ = false;
};

// WM_COPYDATA at the main window: converts handed-over names as files
// named on the command line are (QueueNamedBatch); TRUE when the block was
// such names, kHandOverFull when they are more than one block or the names
// waiting may hold.
LRESULT AcceptHandedFiles(AppState& state, LPARAM lParam);
