// Generated files, a few hundred of them, through the program's conversion
// and the tests' plain converter: both must give the same outcome, copy,
// lyric text and place of damage.
#include <cstdlib>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "tests/oracle/plain_converter.h"
#include "tests/support/conversion.h"
#include "tests/support/file_generator.h"

namespace {

constexpr std::uint32_t kFirstSeed = 1;
constexpr std::uint32_t kFileCount = 400;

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

// Where a file on which the two differ is kept, to become a fixture.
std::filesystem::path Keep(const GeneratedFile& file)
{
    const std::filesystem::path folder = std::filesystem::current_path() / "generated-differences";
    std::filesystem::create_directories(folder);
    WriteBytes((folder / file.name).string(), file.bytes);
    return folder / file.name;
}

// Differences of one file; empty when the two agree.
std::string Compare(const GeneratedFile& file, bool unrestricted)
{
    const ConversionRun run = RunConversion(file.bytes, {.unrestricted = unrestricted, .exportLyrics = true});
    const oracle::PlainResult plain = oracle::PlainConvert(file.bytes, unrestricted);
    std::string differences;
    if (OutcomeOf(run.outcome) != plain.outcome)
        differences += " outcome " + std::to_string(static_cast<int>(OutcomeOf(run.outcome))) + " against " +
            std::to_string(static_cast<int>(plain.outcome)) + ";";
    if (plain.outcome == oracle::Outcome::Damaged &&
        (run.outcome.damage != plain.damage || run.outcome.damageOffset != plain.damageOffset ||
         run.outcome.track != plain.track))
        differences += " damage " + std::to_string(static_cast<int>(run.outcome.damage)) + " at " +
            std::to_string(run.outcome.damageOffset) + " in track " + std::to_string(run.outcome.track) + " against " +
            std::to_string(static_cast<int>(plain.damage)) + " at " + std::to_string(plain.damageOffset) +
            " in track " + std::to_string(plain.track) + ";";
    if (plain.outcome == oracle::Outcome::Converted && run.copy != plain.copy)
        differences += " the copies differ;";
    if (plain.outcome == oracle::Outcome::Converted && run.text != plain.lyrics)
        differences += " the lyric texts differ;";
    return differences;
}

TEST(GeneratedFiles, ConvertAsThePlainConverterDoes)
{
    std::map<oracle::Outcome, int> outcomes;
    for (std::uint32_t seed = kFirstSeed; seed < kFirstSeed + kFileCount; ++seed) {
        const GeneratedFile file = GenerateFile(seed);
        const bool unrestricted = seed % 5 == 0;
        const std::string differences = Compare(file, unrestricted);
        if (!differences.empty())
            ADD_FAILURE() << "seed " << seed << (unrestricted ? " (unrestricted)" : "") << ", " << file.name << ":"
                          << differences << " kept as " << Keep(file);
        ++outcomes[oracle::PlainConvert(file.bytes, unrestricted).outcome];
    }
    // The generator reaches every outcome, each often enough to matter.
    for (auto outcome : {oracle::Outcome::Converted, oracle::Outcome::FormatRefused, oracle::Outcome::NotMakerFile,
                         oracle::Outcome::Damaged})
        EXPECT_GE(outcomes[outcome], 5) << "outcome " << static_cast<int>(outcome);
}

TEST(GeneratedFiles, AreTheSameForTheSameSeed)
{
    EXPECT_EQ(GenerateFile(77).bytes, GenerateFile(77).bytes);
    EXPECT_NE(GenerateFile(77).bytes, GenerateFile(78).bytes);
}

} // namespace
