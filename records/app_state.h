// The one record of flags, counters and strings that the program's parts share.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "platform/api/win_user.h"
#include "records/file_outcome.h"
#include "records/text_rows.h"

// A flag is a byte: 0 is off, anything else on.  The program sets a flag on
// as kFlagOn, which the profile stores as "-1".
using Flag = std::uint8_t;
inline constexpr Flag kFlagOff = 0;
inline constexpr Flag kFlagOn = 255;

// Files waiting for their turn in the window, as one batch each: a drop, or
// the files named on command lines, this program's and those of the starts
// that hand theirs over (`named`: each one chosen by the user, so a name
// passed over is reported). A drop whose list of names could not be read
// is `unreadable`, and only reported.
struct PendingBatch {
    std::vector<std::string> names;
    bool named = false;
    bool unreadable = false;
};

// How far the batch under way is: converting its files; past its last
// file, waiting out a quiet time in which more named files may still come;
// or past that too, its outcome about to be shown.
enum class BatchStage : std::uint8_t { Converting, Waiting, Due };

// After the last file of a batch of named files, how long it waits for
// more before it shows its outcome: a desktop that opens several files
// with one start per file hands them over one after another.
inline constexpr DWORD kBatchQuietMilliseconds = 300;

struct AppState {
    // The file names of the command line, each one whole name, in order.
    std::vector<std::string> commandNames;
    // Files named with --window, converted as one drop once the window shows.
    std::vector<std::string> windowFiles;
    Flag longFileNames = kFlagOff;
    Flag interactive = kFlagOff;
    // Shows the name of the file being converted while `interactive` is on;
    // set by the window mode, which alone can draw.
    void (*showProgress)(AppState& state, const std::string& shownName) = nullptr;
    // Called by the conversion as it goes (done of total source bytes), so
    // that the window keeps answering; false abandons the file.  Set by the
    // window mode.
    bool (*keepAlive)(AppState& state, std::uint64_t done, std::uint64_t total) = nullptr;
    // Called while the conversion waits for the system to read or write:
    // waits a while for the event that tells the transfer is over, handling
    // the messages that come meanwhile; false gives the transfer, and the
    // file, up.  Set by the window mode, whose thread then never waits on a
    // file system that may not answer.
    bool (*keepWaiting)(AppState& state, HANDLE transferOver) = nullptr;
    // The batches waiting in the window, in the order they came, and
    // whether one is being converted now.
    std::deque<PendingBatch> pendingBatches;
    // The batch under way while batchRunning: its files (a batch of named
    // files takes the names handed over until it shows its outcome), the
    // index of the next one, and those that could not be converted.
    PendingBatch currentBatch;
    std::size_t nextInBatch = 0;
    std::vector<FailedFile> batchFailures;
    BatchStage batchStage = BatchStage::Converting;
    DWORD batchQuietMilliseconds = kBatchQuietMilliseconds;
    // The output folders already cleared of what killed runs left.
    std::set<std::string> sweptOutputFolders;
    Flag batchRunning = kFlagOff;

    std::int16_t windowX = 0;
    std::int16_t windowY = 0;
    std::int16_t windowWidth = 310;
    std::int16_t windowHeight = 130;
    Flag notOnTop = kFlagOff;
    Flag extractLyrics = kFlagOff;
    Flag unrestrictedMode = kFlagOff;
    std::uint8_t language = 0;
    Flag exitRequested = kFlagOff;
    Flag helpWindowOpen = kFlagOff;

    // Files of the current batch by how they ended.
    int convertedCount = 0;
    int refusedCount = 0;
    int failedCount = 0;
    // How the last file handed to ProcessFile ended, with the reason.
    FileOutcome lastOutcome;

    HWND mainWindow = nullptr;
    HBRUSH backgroundBrush = nullptr;
    HMENU popupMenu = nullptr;
    HMENU languageMenu = nullptr;
    HWND helpWindow = nullptr;
    HICON appIcon = nullptr;

    TextTable textTable;
    bool languageApplied = false;

    std::string browserCommand;
    std::string siteAddress;
    std::array<std::string, 5> faceLines;
};
