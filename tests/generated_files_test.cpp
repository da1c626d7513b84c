// Generated files, a few hundred of them, through the program's conversion
// and the tests' plain converter: both must give the same outcome, copy,
// lyric text and place of damage, under every setting that changes which
// code the conversion runs.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/oracle/plain_converter.h"
#include "tests/support/conversion.h"
#include "tests/support/file_generator.h"

namespace {

constexpr std::uint32_t kFirstSeed = 1;
constexpr std::uint32_t kFileCount = 1600;

// The settings that decide which code a conversion runs, each taken from
// a bit of the seed.  With the lyric export off the walk's fast path takes
// lyric and meta events too, once the marker is found.
struct Settings {
    bool exportLyrics;
    bool unrestricted;
    bool hookOnEachBuffer;
};

Settings SettingsFor(std::uint32_t seed)
{
    return {.exportLyrics = (seed & 1u) != 0, .unrestricted = (seed & 2u) != 0, .hookOnEachBuffer = (seed & 4u) != 0};
}

std::string NameOf(const Settings& settings)
{
    return std::string(settings.exportLyrics ? "LyricExportOn" : "LyricExportOff") +
        (settings.unrestricted ? "_Unrestricted" : "_Restricted") +
        (settings.hookOnEachBuffer ? "_HookOnEachBuffer" : "_NoHook");
}

oracle::Outcome OutcomeOf(const FileOutcome& outcome)
{
    switch (outcome.reason) {
    case OutcomeReason::None:
        return oracle::Outcome::Converted;
    case OutcomeReason::FormatTwoOrHigher:
        return oracle::Outcome::FormatRefused;
    case OutcomeReason::NotMakerFile:
        return oracle::Outcome::NotMakerFile;
    default:
        return oracle::Outcome::Damaged;
    }
}

// The outcome of the walk alone, which leaves the marker to its caller.
oracle::Outcome OutcomeOf(const FilterResult& result, bool unrestricted)
{
    switch (result.end) {
    case FilterEnd::Complete:
        return result.markerFound || unrestricted ? oracle::Outcome::Converted : oracle::Outcome::NotMakerFile;
    case FilterEnd::FormatRefused:
        return oracle::Outcome::FormatRefused;
    default:
        return oracle::Outcome::Damaged;
    }
}

// Where a file on which the two differ is kept, to become a fixture.
std::filesystem::path Keep(const GeneratedFile& file)
{
    const std::filesystem::path folder = std::filesystem::current_path() / "generated-differences";
    std::filesystem::create_directories(folder);
    WriteBytes((folder / file.name).string(), file.bytes);
    return folder / file.name;
}

std::string DamageText(Damage damage, std::uint64_t offset, unsigned track)
{
    return std::to_string(static_cast<int>(damage)) + " at " + std::to_string(offset) + " in track " +
        std::to_string(track);
}

// Differences between what a conversion left and the plain converter's
// result; empty when the two agree.
std::string Differences(const oracle::PlainResult& plain, oracle::Outcome outcome, Damage damage,
                        std::uint64_t damageOffset, unsigned track, const std::optional<Bytes>& copy,
                        const std::optional<Bytes>& lyrics)
{
    std::string differences;
    if (outcome != plain.outcome)
        differences += " outcome " + std::to_string(static_cast<int>(outcome)) + " against " +
            std::to_string(static_cast<int>(plain.outcome)) + ";";
    if (plain.outcome == oracle::Outcome::Damaged &&
        (damage != plain.damage || damageOffset != plain.damageOffset || track != plain.track))
        differences += " damage " + DamageText(damage, damageOffset, track) + " against " +
            DamageText(plain.damage, plain.damageOffset, plain.track) + ";";
    if (plain.outcome == oracle::Outcome::Converted && copy != plain.copy)
        differences += " the copies differ;";
    if (plain.outcome == oracle::Outcome::Converted && lyrics && *lyrics != plain.lyrics)
        differences += " the lyric texts differ;";
    return differences;
}

// Differences of one file, converted as the program does and walked with
// small read buffers, whose edges fall at every place in its events.
std::string Compare(const GeneratedFile& file, std::uint32_t seed, const Settings& settings)
{
    const oracle::PlainResult plain = oracle::PlainConvert(file.bytes, settings.unrestricted);
    const ConversionRun run = RunConversion(file.bytes,
                                            {.unrestricted = settings.unrestricted,
                                             .exportLyrics = settings.exportLyrics,
                                             .hookOnEachBuffer = settings.hookOnEachBuffer});
    std::string differences;
    if (!settings.exportLyrics && run.text)
        differences += " a lyric text written with the export off;";
    if (settings.exportLyrics && plain.outcome == oracle::Outcome::Converted && !run.text)
        differences += " no lyric text;";
    const std::string program =
        Differences(plain, OutcomeOf(run.outcome), run.outcome.damage, run.outcome.damageOffset, run.outcome.track,
                    run.copy, settings.exportLyrics ? run.text : std::nullopt);
    if (!program.empty())
        differences += " converted:" + program;

    const std::size_t readBufferSize = 32 + seed % 48;
    const WalkRun walk = WalkWithReadBuffer(file.bytes, readBufferSize, settings.exportLyrics);
    const std::string walked = Differences(plain, OutcomeOf(walk.result, settings.unrestricted), walk.result.damage,
                                           walk.result.damageOffset, walk.result.track, walk.copy,
                                           settings.exportLyrics ? std::optional<Bytes>(walk.lyrics) : std::nullopt);
    if (!walked.empty())
        differences += " walked with read buffers of " + std::to_string(readBufferSize) + ":" + walked;
    return differences;
}

class GeneratedFiles : public testing::TestWithParam<Settings> {};

TEST_P(GeneratedFiles, ConvertAsThePlainConverterDoes)
{
    std::map<oracle::Outcome, int> outcomes;
    for (std::uint32_t seed = kFirstSeed; seed < kFirstSeed + kFileCount; ++seed) {
        const Settings settings = SettingsFor(seed);
        if (NameOf(settings) != NameOf(GetParam()))
            continue;
        const GeneratedFile file = GenerateFile(seed);
        const std::string differences = Compare(file, seed, settings);
        if (!differences.empty())
            ADD_FAILURE() << "seed " << seed << ", " << file.name << ":" << differences << " kept as " << Keep(file);
        ++outcomes[oracle::PlainConvert(file.bytes, settings.unrestricted).outcome];
    }
    // The generator reaches every outcome, each often enough to matter
    // (unrestricted, no file is refused for want of the marker).
    for (auto outcome : {oracle::Outcome::Converted, oracle::Outcome::FormatRefused, oracle::Outcome::NotMakerFile,
                         oracle::Outcome::Damaged}) {
        if (outcome != oracle::Outcome::NotMakerFile || !GetParam().unrestricted) {
            EXPECT_GE(outcomes[outcome], 3) << "outcome " << static_cast<int>(outcome);
        }
    }
}

std::vector<Settings> AllSettings()
{
    std::vector<Settings> all;
    for (std::uint32_t bits = 0; bits < 8; ++bits)
        all.push_back(SettingsFor(bits));
    return all;
}

INSTANTIATE_TEST_SUITE_P(Settings, GeneratedFiles, testing::ValuesIn(AllSettings()),
                         [](const testing::TestParamInfo<Settings>& param) { return NameOf(param.param); });

TEST(GeneratedFile, IsTheSameForTheSameSeed)
{
    EXPECT_EQ(GenerateFile(77).bytes, GenerateFile(77).bytes);
    EXPECT_NE(GenerateFile(77).bytes, GenerateFile(78).bytes);
}

} // namespace
