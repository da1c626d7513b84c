// libFuzzer target that converts every input twice, with the program's
// conversion and with the tests' plain converter, and stops on the first
// difference in outcome, copy, lyric text or place of damage.
//
// The settings that decide which code the conversion runs come from a hash
// of the input: lyric export on or off (with it off, the walk takes lyric and
// meta events on its fast path once the marker is found), restricted or not,
// and whether a hook is called on each read buffer, as the window does.  A
// difference is reported with the settings taken.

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

#include "fuzz/scratch_folder.h"
#include "midi/convert_midi_file.h"
#include "records/app_state.h"
#include "tests/oracle/plain_converter.h"

namespace {

namespace fs = std::filesystem;
using oracle::Bytes;
using oracle::Outcome;

struct Settings {
    bool unrestricted;
    bool exportLyrics;
    bool hookOnEachBuffer;
};

Settings settings {};

[[noreturn]] void Differ(const char* what)
{
    std::fprintf(stderr,
                 "odelix_differential_fuzz: the two converters differ: %s (lyric export %s, %s, %s hook on each "
                 "buffer)\n",
                 what, settings.exportLyrics ? "on" : "off", settings.unrestricted ? "unrestricted" : "restricted",
                 settings.hookOnEachBuffer ? "a" : "no");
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

Settings SettingsFor(std::span<const std::uint8_t> data)
{
    std::uint32_t hash = 2166136261u;
    for (std::uint8_t byte : data)
        hash = (hash ^ byte) * 16777619u;
    return {.unrestricted = (hash & 1u) != 0, .exportLyrics = (hash & 2u) != 0, .hookOnEachBuffer = (hash & 4u) != 0};
}

// Lets the reading go on, as the window does while it stays alive.
bool KeepGoing(AppState& /*state*/, std::uint64_t /*done*/, std::uint64_t /*total*/)
{
    return true;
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
    settings = SettingsFor({data, size});
    AppState state;
    state.unrestrictedMode = settings.unrestricted ? kFlagOn : kFlagOff;
    state.extractLyrics = settings.exportLyrics ? kFlagOn : kFlagOff;
    if (settings.hookOnEachBuffer)
        state.keepAlive = KeepGoing;
    ConvertMidiFile(state, source.string(), copy.string());
    const std::optional<Bytes> programCopy = ReadIfThere(copy);
    const std::optional<Bytes> programText = ReadIfThere(text);
    std::error_code ignored;
    fs::remove(copy, ignored);
    fs::remove(text, ignored);

    const oracle::PlainResult plain = oracle::PlainConvert(Bytes(data, data + size), settings.unrestricted);
    const FileOutcome& outcome = state.lastOutcome;
    Agree(OutcomeOf(outcome) == plain.outcome, "outcome");
    if (plain.outcome == Outcome::Damaged) {
        Agree(outcome.damage == plain.damage, "kind of damage");
        Agree(outcome.damageOffset == plain.damageOffset, "offset of the damage");
        Agree(outcome.track == plain.track, "track of the damage");
    }
    if (plain.outcome == Outcome::Converted) {
        Agree(programCopy && *programCopy == plain.copy, "copy");
        if (settings.exportLyrics)
            Agree(programText && *programText == plain.lyrics, "lyric text");
        else
            Agree(!programText, "a lyric text written with the export off");
    } else {
        Agree(!programCopy && !programText, "a file kept for an input not converted");
    }
    return 0;
}
