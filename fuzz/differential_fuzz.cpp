// libFuzzer target that converts every input twice, with the program's
// conversion and with the tests' plain converter, and stops on the first
// difference in outcome, copy, lyric text or place of damage.
//
// Lyric export is always on, so that the text is compared too; the mode
// (restricted or not) comes from a hash of the input.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <system_error>

#include "core/app_state.h"
#include "fuzz/scratch_folder.h"
#include "midi/convert_midi_file.h"
#include "tests/oracle/plain_converter.h"

namespace {

namespace fs = std::filesystem;
using oracle::Bytes;
using oracle::Outcome;

[[noreturn]] void Differ(const char* what)
{
    std::fprintf(stderr, "odelix_differential_fuzz: the two converters differ: %s\n", what);
    std::abort();
}

void Agree(bool holds, const char* what)
{
    if (!holds)
        Differ(what);
}

std::optional<Bytes> ReadIfThere(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool Unrestricted(std::span<const std::uint8_t> data)
{
    std::uint32_t hash = 2166136261u;
    for (std::uint8_t byte : data)
        hash = (hash ^ byte) * 16777619u;
    return (hash & 1u) != 0;
}

Outcome OutcomeOf(const FileOutcome& outcome)
{
    switch (outcome.reason) {
    case OutcomeReason::None:
        return Outcome::Converted;
    case OutcomeReason::FormatTwoOrHigher:
        return Outcome::FormatRefused;
    case OutcomeReason::NotMakerFile:
        return Outcome::NotMakerFile;
    case OutcomeReason::Damaged:
        return Outcome::Damaged;
    default:
        Differ("the program failed for a reason other than the data");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ScratchFolder scratch("odelix_differential_fuzz", "no_Lyric");
    const fs::path source = scratch.Root() / "input.mid";
    const fs::path copy = scratch.Output() / "input.mid";
    const fs::path text = LyricTextPath(copy.string());
    {
        std::ofstream file(source, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!file) {
            std::fprintf(stderr, "odelix_differential_fuzz: cannot write %s\n", source.c_str());
            std::abort();
        }
    }
    const bool unrestricted = Unrestricted({data, size});
    AppState state;
    state.unrestrictedMode = unrestricted ? kFlagOn : kFlagOff;
    state.extractLyrics = kFlagOn;
    ConvertMidiFile(state, source.string(), copy.string());
    const std::optional<Bytes> programCopy = ReadIfThere(copy);
    const std::optional<Bytes> programText = ReadIfThere(text);
    std::error_code ignored;
    fs::remove(copy, ignored);
    fs::remove(text, ignored);

    const oracle::PlainResult plain = oracle::PlainConvert(Bytes(data, data + size), unrestricted);
    const FileOutcome& outcome = state.lastOutcome;
    Agree(OutcomeOf(outcome) == plain.outcome, "outcome");
    if (plain.outcome == Outcome::Damaged) {
        Agree(outcome.damage == plain.damage, "kind of damage");
        Agree(outcome.damageOffset == plain.damageOffset, "offset of the damage");
        Agree(outcome.track == plain.track, "track of the damage");
    }
    if (plain.outcome == Outcome::Converted) {
        Agree(programCopy && *programCopy == plain.copy, "copy");
        Agree(programText && *programText == plain.lyrics, "lyric text");
    } else {
        Agree(!programCopy && !programText, "a file kept for an input not converted");
    }
    return 0;
}
