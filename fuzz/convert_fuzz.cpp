// libFuzzer target for ConvertMidiFile: every input is converted as a whole
// file, and what the conversion leaves behind is checked after each run.
//
// The mode (restricted or unrestricted, lyric export on or off) comes from a
// hash of the input, so that the whole input stays the file under test and
// a saved crash replays in the mode it was found in.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "app/process_file.h"
#include "fuzz/scratch_folder.h"
#include "midi/convert_midi_file.h"
#include "records/app_state.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTemporaryPrefix = ".odelix-";

[[noreturn]] void Violation(const char* what)
{
    std::fprintf(stderr, "odelix_convert_fuzz: invariant violated: %s\n", what);
    std::abort();
}

void Require(bool holds, const char* what)
{
    if (!holds)
        Violation(what);
}

const ScratchFolder& Scratch()
{
    static const ScratchFolder folder("odelix_convert_fuzz", kOutputFolderName);
    return folder;
}

struct Mode {
    bool unrestricted = false;
    bool exportLyrics = false;
};

// FNV-1a over the whole input.
Mode ModeFor(std::span<const std::uint8_t> data)
{
    std::uint32_t hash = 2166136261u;
    for (std::uint8_t byte : data)
        hash = (hash ^ byte) * 16777619u;
    return Mode {.unrestricted = (hash & 1u) != 0, .exportLyrics = (hash & 2u) != 0};
}

void WriteSource(const fs::path& path, std::span<const std::uint8_t> data)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "odelix_convert_fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
}

bool Exists(const fs::path& path)
{
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

std::uintmax_t SizeOf(const fs::path& path)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    Require(!error, "an output file can be measured");
    return size;
}

bool HoldsTemporaryFile(const fs::path& folder)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().filename().string().starts_with(kTemporaryPrefix))
            return true;
    }
    Require(!error, "the output folder can be listed");
    return false;
}

void CheckCounters(const AppState& state)
{
    Require(state.convertedCount + state.refusedCount + state.failedCount == 1, "exactly one counter is raised");
    Require(state.convertedCount >= 0 && state.refusedCount >= 0 && state.failedCount >= 0, "no counter goes down");
    const FileResult result = state.lastOutcome.result;
    Require((result == FileResult::Converted) == (state.convertedCount == 1), "converted count matches outcome");
    Require((result == FileResult::Refused) == (state.refusedCount == 1), "refused count matches outcome");
    Require((result == FileResult::Failed) == (state.failedCount == 1), "failed count matches outcome");
}

// Only the data can make a conversion fail or be refused here: the folders
// are private and writable.
void CheckReason(const AppState& state, const Mode& mode)
{
    const FileOutcome& outcome = state.lastOutcome;
    if (outcome.result == FileResult::Failed)
        Require(outcome.reason == OutcomeReason::Damaged, "a failure is a damaged source");
    if (outcome.result == FileResult::Refused && mode.unrestricted)
        Require(outcome.reason == OutcomeReason::FormatTwoOrHigher, "unrestricted mode refuses only by format");
}

void CheckOutputs(const AppState& state, const Mode& mode, const fs::path& copy, const fs::path& text,
                  std::uintmax_t inputSize)
{
    const bool converted = state.lastOutcome.result == FileResult::Converted;
    Require(Exists(copy) == converted, "a copy exists exactly when the file was converted");
    Require(Exists(text) == (converted && mode.exportLyrics),
            "a lyric file exists exactly when a converted file had export on");
    Require(!HoldsTemporaryFile(Scratch().Output()), "no temporary file is left in the output folder");
    Require(!HoldsTemporaryFile(Scratch().Root()), "no temporary file is left beside the source");
    if (converted) {
        // Running status is written out in full: one status byte more per
        // event of at least two bytes.
        Require(SizeOf(copy) <= inputSize + inputSize / 2 + 16, "the copy grows by at most half the input");
    }
    if (converted && mode.exportLyrics)
        Require(SizeOf(text) <= inputSize, "the lyric file is no larger than the input");
}

void RemoveOutputs(const fs::path& copy, const fs::path& text)
{
    std::error_code ignored;
    fs::remove(copy, ignored);
    fs::remove(text, ignored);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    const ScratchFolder& scratch = Scratch();
    const fs::path source = scratch.Root() / "input.mid";
    const fs::path copy = scratch.Output() / "input.mid";
    const fs::path text = LyricTextPath(copy.string());
    WriteSource(source, input);

    const Mode mode = ModeFor(input);
    AppState state;
    state.unrestrictedMode = mode.unrestricted ? kFlagOn : kFlagOff;
    state.extractLyrics = mode.exportLyrics ? kFlagOn : kFlagOff;
    ConvertMidiFile(state, source.string(), copy.string());

    CheckCounters(state);
    CheckReason(state, mode);
    CheckOutputs(state, mode, copy, text, size);
    RemoveOutputs(copy, text);
    return 0;
}
