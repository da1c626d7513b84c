#include "app/process_file.h"

#include <algorithm>
#include <vector>

#include "app/failure_report.h"
#include "midi/convert_midi_file.h"
#include "midi/staged_file.h"
#include "platform/api/win_api.h"
#include "platform/common/ascii_case.h"
#include "platform/common/file_names.h"

namespace {

constexpr std::size_t kExtensionLength = 4;

// Makes sure the output folder exists, and tells whether this call made it;
// reports the failure when it cannot.
bool EnsureOutputFolder(AppState& state, const std::string& folder, bool& made)
{
    made = false;
    DWORD attributes = GetFileAttributes(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return true;
        state.lastOutcome.reason = OutcomeReason::OutputFolderIsFile;
        state.lastOutcome.systemError = ERROR_ALREADY_EXISTS;
    } else if (CreateDirectory(folder.c_str(), nullptr)) {
        made = true;
        return true;
    } else {
        state.lastOutcome.reason = OutcomeReason::CannotCreateFolder;
        state.lastOutcome.systemError = GetLastError();
    }
    state.lastOutcome.result = FileResult::Failed;
    state.lastOutcome.subject = folder;
    ++state.failedCount;
    return false;
}

} // namespace

bool HasMidExtension(const std::string& path)
{
    if (path.size() < kExtensionLength)
        return false;
    return AsciiLowered(std::string_view(path).substr(path.size() - kExtensionLength)) == ".mid";
}

OutputNames OutputNamesFor(const std::string& path)
{
    OutputNames names;
    const std::string stem = path.substr(0, path.size() - kExtensionLength);
    const auto separator = LastSeparator(stem);
    if (separator == std::string::npos) {
        names.baseName = stem;
    } else {
        names.sourceDir = stem.substr(0, separator + 1);
        names.baseName = stem.substr(separator + 1);
    }
    names.outputDir = names.sourceDir + kOutputFolderName;
    // Spelled with the separator the source's path uses, else the system's.
    const char joint = separator != std::string::npos && stem[separator] != ':' ? stem[separator] : kPathSeparator;
    names.outputPath = names.outputDir + joint + names.baseName + ".mid";
    return names;
}

std::string LongFileName(const std::string& path)
{
    // Most names fit the first buffer, so that one look at the file does.
    constexpr DWORD kFirstGuess = 1024;
    std::vector<char> buffer(std::max<std::size_t>(kFirstGuess, path.size() + 1), '\0');
    auto size = static_cast<DWORD>(buffer.size());
    DWORD length = GetLongPathName(path.c_str(), buffer.data(), size);
    if (length >= size) {
        size = length;
        buffer.assign(size, '\0');
        length = GetLongPathName(path.c_str(), buffer.data(), size);
    }
    if (length == 0 || length >= size)
        return {};
    return std::string(buffer.data());
}

void ProcessFile(AppState& state, const std::string& path)
{
    state.lastOutcome = FileOutcome {};
    if (!HasMidExtension(path))
        return;
    // The copy takes the file's long name where the file system keeps one
    // (a file handed over as C:\SHOR~1WO\MY_L~LE3.MID is "My long title.mid"),
    // and the name given where it has none or its long one is no .mid name.
    const std::string longPath = LongFileName(path);
    if (state.interactive && state.showProgress) {
        const std::string& displayPath = state.longFileNames ? longPath : path;
        state.showProgress(state, ShownName(displayPath));
        // The window handles its messages as it shows the progress; a close
        // request then keeps this file from starting.
        if (state.exitRequested)
            return;
    }

    const OutputNames names = OutputNamesFor(HasMidExtension(longPath) ? longPath : path);
    bool madeFolder = false;
    if (!EnsureOutputFolder(state, names.outputDir, madeFolder))
        return;
    ConvertMidiFile(state, path, names.outputPath);
    // What a killed run left would keep the folder for good.  Looked for
    // once in each folder a process writes to: in a batch of many files
    // into one folder, a look after each file would read the folder as
    // often as it holds copies.
    // A file given up as the program ends may be on a file system that no
    // longer answers: its folder's sweep is left to a later run.  A folder
    // this run made had nothing of an earlier run in it, and is not read.
    const std::string folder = FolderOf(names.outputPath);
    if (state.lastOutcome.reason != OutcomeReason::Abandoned && state.sweptOutputFolders.insert(folder).second &&
        !madeFolder)
        RemoveAbandonedStagingFiles(folder);
    // Succeeds only when the folder stayed empty, as after a refused file;
    // a converted file's copy stands in it.
    if (state.lastOutcome.result != FileResult::Converted)
        RemoveDirectory(names.outputDir.c_str());
}
