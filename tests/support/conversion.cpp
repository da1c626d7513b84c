#include "tests/support/conversion.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "midi/convert_midi_file.h"
#include "midi/lyric_filter.h"
#include "platform/common/unique_handle.h"

Bytes FilterWithReadBuffer(const Bytes& source, std::size_t readBufferSize)
{
    TempFolder folder;
    WriteBytes(folder / "in", source);
    {
        UniqueHandle in(CreateFile((folder / "in").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OVERLAPPED, nullptr));
        UniqueHandle out(CreateFile((folder / "out").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_FLAG_OVERLAPPED, nullptr));
        ByteReader reader(in.Get(), readBufferSize);
        ByteWriter writer(out.Get(), CopyBufferSizeFor(reader.BufferSize()));
        const FilterResult result = FilterLyrics(reader, writer, nullptr);
        if (!writer.Flush() || result.end != FilterEnd::Complete)
            return {};
    }
    return ReadBytes(folder / "out");
}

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
