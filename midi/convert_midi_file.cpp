#include "midi/convert_midi_file.h"

#include <algorithm>
#include <optional>

#include "midi/byte_streams.h"
#include "midi/lyric_filter.h"
#include "midi/staged_file.h"
#include "platform/api/error_text.h"
#include "platform/common/unique_handle.h"

namespace {

constexpr std::size_t kLyricBufferSize = 16 * 1024;
constexpr std::size_t kBufferGranule = 4096;
// Where a window waits for its messages, it hears from the conversion after
// each read buffer: 128 KiB keep that within about 100 ms even where the
// walk runs hundreds of times slower than usual (a loaded machine, a
// sanitizer build), at a cost the window's user does not see.
constexpr std::size_t kKeptAliveBufferSize = 128 * 1024;

// What is known of the source, asked once: its size and what the copy must
// not be; empty when it could not be looked at.
using SourceInfo = std::optional<BY_HANDLE_FILE_INFORMATION>;

SourceInfo InfoOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (!GetFileInformationByHandle(file, &info))
        return std::nullopt;
    return info;
}

std::uint64_t FileSize(const SourceInfo& info)
{
    return info ? (std::uint64_t {info->nFileSizeHigh} << 32) | info->nFileSizeLow : 0;
}

// Buffers as large as the file, within bounds: a typical song takes one read,
// and a large file streams through the largest buffers.
std::size_t ReadBufferSizeFor(const SourceInfo& source)
{
    if (!source)
        return kStreamBufferSize;
    const std::uint64_t rounded = (FileSize(source) / kBufferGranule + 1) * kBufferGranule;
    return static_cast<std::size_t>(std::min<std::uint64_t>(rounded, kStreamBufferSize));
}

void Finish(AppState& state, FileResult result, OutcomeReason reason, const std::string& subject = {},
            DWORD systemError = ERROR_SUCCESS)
{
    FileOutcome& outcome = state.lastOutcome;
    outcome.result = result;
    outcome.reason = reason;
    outcome.subject = subject;
    outcome.systemError = systemError;
    switch (result) {
    case FileResult::Converted:
        ++state.convertedCount;
        break;
    case FileResult::Refused:
        ++state.refusedCount;
        break;
    case FileResult::Failed:
        ++state.failedCount;
        break;
    case FileResult::NotProcessed:
        break;
    }
}

void Fail(AppState& state, OutcomeReason reason, const std::string& subject, DWORD systemError = GetLastError())
{
    Finish(state, FileResult::Failed, reason, subject, systemError);
}

bool IsFolder(const std::string& path)
{
    DWORD attributes = GetFileAttributes(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether other is the very file that source is open on (through a link,
// or a "no_Lyric" that leads back to the source's own folder).
bool IsSameFile(const SourceInfo& source, const UniqueHandle& other)
{
    BY_HANDLE_FILE_INFORMATION b {};
    if (!source || !GetFileInformationByHandle(other.Get(), &b))
        return false;
    const BY_HANDLE_FILE_INFORMATION& a = *source;
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
        a.nFileIndexLow == b.nFileIndexLow;
}

// Checks that the file about to be written at path may replace what stands
// there; reports the failure when it may not.
bool MayWrite(AppState& state, const SourceInfo& source, const std::string& path)
{
    // Where nothing stands, as for most copies, one look tells.
    const UniqueHandle other(CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!other.Valid()) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && IsFolder(path)) {
            Fail(state, OutcomeReason::DestinationIsFolder, path, ERROR_SUCCESS);
            return false;
        }
        return true;
    }
    if (IsSameFile(source, other)) {
        Fail(state, OutcomeReason::DestinationIsSource, path, ERROR_SUCCESS);
        return false;
    }
    return true;
}

// A commit refused for what stands at path (a folder, or the source under
// a second name) is told as such; the look by name only words it.
void FailCommit(AppState& state, const std::string& path)
{
    const DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS) {
        Fail(state, OutcomeReason::CannotReplaceFile, path, error);
        return;
    }
    Fail(state, IsFolder(path) ? OutcomeReason::DestinationIsFolder : OutcomeReason::DestinationIsSource, path,
         ERROR_SUCCESS);
}

// A folder the system would not write into for its being another user's
// link is told as such, the folder named as ProcessFile names it.
void FailCreate(AppState& state, const std::string& path)
{
    const DWORD error = GetLastError();
    if (error == ERROR_FOREIGN_LINK) {
        std::string folder = FolderOf(path);
        folder.pop_back();
        Fail(state, OutcomeReason::OutputFolderForeignLink, folder, ERROR_SUCCESS);
        return;
    }
    Fail(state, OutcomeReason::CannotCreateFile, path, error);
}

// A write given up as the program ends leaves the file as a read given up
// does.
void FailWrite(AppState& state, const std::string& path, DWORD error)
{
    if (error == ERROR_OPERATION_ABORTED)
        Finish(state, FileResult::NotProcessed, OutcomeReason::Abandoned, path);
    else
        Fail(state, OutcomeReason::CannotWriteFile, path, error);
}

void FinishDamaged(AppState& state, const FilterResult& result, const std::string& sourcePath)
{
    Finish(state, FileResult::Failed, OutcomeReason::Damaged, sourcePath);
    state.lastOutcome.damage = result.damage;
    state.lastOutcome.damageOffset = result.damageOffset;
    state.lastOutcome.track = result.track;
}

} // namespace

std::string LyricTextPath(const std::string& destinationPath)
{
    return destinationPath.substr(0, destinationPath.size() - 3) + "txt";
}

void ConvertMidiFile(AppState& state, const std::string& sourcePath, const std::string& destinationPath)
{
    state.lastOutcome = FileOutcome {};

    UniqueHandle source(CreateFile(sourcePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr));
    if (!source.Valid()) {
        // Neither system opens a folder as a file.
        const DWORD error = GetLastError();
        if (IsFolder(sourcePath))
            Fail(state, OutcomeReason::SourceIsFolder, sourcePath, ERROR_SUCCESS);
        else
            Fail(state, OutcomeReason::CannotOpenSource, sourcePath, error);
        return;
    }
    // A FIFO, a device or a socket under a .mid name is no MIDI file, and
    // reading one could wait for ever.  Told by the open file, so that no
    // other can take the name between the look and the open.
    if (GetFileType(source.Get()) != FILE_TYPE_DISK) {
        Fail(state, OutcomeReason::SourceNotRegular, sourcePath, ERROR_SUCCESS);
        return;
    }

    const SourceInfo sourceInfo = InfoOf(source.Get());

    const bool exportLyrics = state.extractLyrics != kFlagOff;
    StagedFile copy(destinationPath);
    std::optional<StagedFile> text;
    if (exportLyrics)
        text.emplace(LyricTextPath(destinationPath));

    // What stands at a name is looked at where the commit would replace it,
    // so that a first copy takes no look before.  With the lyric text, which
    // is put in place first, both names are looked at before, so that
    // neither is written where the other may not be.
    if (text && (!MayWrite(state, sourceInfo, copy.Destination()) || !MayWrite(state, sourceInfo, text->Destination())))
        return;
    // The copy and the text take the source's permissions, as cp gives them.
    if (!copy.Create(source.Get())) {
        FailCreate(state, destinationPath);
        return;
    }
    if (text && !text->Create(source.Get())) {
        FailCreate(state, text->Destination());
        return;
    }

    const std::size_t readBufferSize =
        std::min(ReadBufferSizeFor(sourceInfo), state.keepAlive ? kKeptAliveBufferSize : kStreamBufferSize);
    // In the window no read or write is waited for on its thread but with
    // its messages handled.
    KeepWaiting keepWaiting;
    if (state.keepWaiting)
        keepWaiting = [&state](HANDLE transferOver) { return state.keepWaiting(state, transferOver); };
    ByteReader in(source.Get(), readBufferSize, keepWaiting);
    if (state.keepAlive) {
        const std::uint64_t total = FileSize(sourceInfo);
        in.OnEachBuffer([&state, total](std::uint64_t readSoFar) { return state.keepAlive(state, readSoFar, total); });
    }
    ByteWriter out(copy.Handle(), CopyBufferSizeFor(readBufferSize), keepWaiting);
    std::optional<ByteWriter> lyrics;
    if (text)
        lyrics.emplace(text->Handle(), kLyricBufferSize, keepWaiting);

    const FilterResult result = FilterLyrics(in, out, lyrics ? &*lyrics : nullptr);
    switch (result.end) {
    case FilterEnd::FormatRefused:
        Finish(state, FileResult::Refused, OutcomeReason::FormatTwoOrHigher);
        return;
    case FilterEnd::Damaged:
        FinishDamaged(state, result, sourcePath);
        return;
    case FilterEnd::ReadFailed:
        // The staged copy goes with `copy`; an earlier copy stays as it was.
        if (in.Error() == ERROR_OPERATION_ABORTED)
            Finish(state, FileResult::NotProcessed, OutcomeReason::Abandoned, sourcePath);
        else
            Fail(state, OutcomeReason::CannotReadSource, sourcePath, in.Error());
        return;
    case FilterEnd::Complete:
        break;
    }
    if (!result.markerFound && state.unrestrictedMode == kFlagOff) {
        Finish(state, FileResult::Refused, OutcomeReason::NotMakerFile);
        return;
    }

    if (!out.Flush()) {
        FailWrite(state, destinationPath, out.Error());
        return;
    }
    if (lyrics && !lyrics->Flush()) {
        FailWrite(state, text->Destination(), lyrics->Error());
        return;
    }
    if (text && !text->Commit(source.Get())) {
        FailCommit(state, text->Destination());
        return;
    }
    if (!copy.Commit(source.Get())) {
        FailCommit(state, destinationPath);
        return;
    }
    Finish(state, FileResult::Converted, OutcomeReason::None);
}
