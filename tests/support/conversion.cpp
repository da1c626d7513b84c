#include "tests/support/conversion.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "midi/convert_midi_file.h"

ConversionRun RunConversion(const Bytes& source, const ConversionOptions& options)
{
    TempFolder folder;
    const std::string sourcePath = folder / "song.mid";
    const std::string outputDir = folder / "no_Lyric";
    const std::string copyPath = outputDir + "/song.mid";
    const std::string textPath = outputDir + "/song.txt";
    WriteBytes(sourcePath, source);
    std::filesystem::create_directory(outputDir);
    if (options.existingCopy)
        WriteBytes(copyPath, *options.existingCopy);
    if (options.existingText)
        WriteBytes(textPath, *options.existingText);

    ConversionRun run;
    run.state.unrestrictedMode = options.unrestricted ? kFlagOn : kFlagOff;
    run.state.extractLyrics = options.exportLyrics ? kFlagOn : kFlagOff;
    ConvertMidiFile(run.state, sourcePath, copyPath);

    run.outcome = run.state.lastOutcome;
    if (FileExists(copyPath))
        run.copy = ReadBytes(copyPath);
    if (FileExists(textPath))
        run.text = ReadBytes(textPath);
    run.outputEntries = FolderEntries(outputDir);
    EXPECT_EQ(ReadBytes(sourcePath), source) << "the source was changed";
    EXPECT_EQ(run.state.convertedCount + run.state.refusedCount + run.state.failedCount, 1);
    return run;
}
