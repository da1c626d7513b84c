/*
 * Runs the lyric filter on bytes held in memory and hands back what it left on disk. One route
 * drives FilterLyrics directly over streams with a chosen buffer size; the other goes through
 * ConvertMidiFile with its state, output folder and files that may already stand there. Each run
 * has its own temporary folder, and the results are read into memory before that folder goes out
 * of scope, so they can be used after it.
 */
#include "tests/support/conversion.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "midi/convert_midi_file.h"
#include "midi/lyric_filter.h"
#include "platform/common/unique_handle.h"

namespace {

UniqueHandle OpenForWriting(const std::string& path)
{
    return UniqueHandle(
        CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_OVERLAPPED, nullptr));
}

bool LetTheReadingGoOn(AppState& /*state*/, std::uint64_t /*done*/, std::uint64_t /*total*/)
{
    return true;
}

} // namespace

WalkRun WalkWithReadBuffer(const Bytes& source, std::size_t readBufferSize, bool exportLyrics)
{
    TempFolder folder;
    WriteBytes(folder / "in", source);
    // The result is declared outside the inner scope so that the three handles close before the
    // output files are read back.
    WalkRun run;
    {
        UniqueHandle in(CreateFile((folder / "in").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OVERLAPPED, nullptr));
        UniqueHandle out = OpenForWriting(folder / "out");
        UniqueHandle text = OpenForWriting(folder / "text");
        ByteReader reader(in.Get(), readBufferSize);
        ByteWriter writer(out.Get(), CopyBufferSizeFor(reader.BufferSize()));
        // The text file is created in either case; without exportLyrics the filter gets a null
        // pointer instead of this writer, and run.lyrics stays empty.
        ByteWriter lyrics(text.Get(), 64);
        run.result = FilterLyrics(reader, writer, exportLyrics ? &lyrics : nullptr);
        EXPECT_TRUE(writer.Flush() && lyrics.Flush()) << "the walk's output could not be written";
    }
    // The copy is read however the walk ended, so a partial one can be examined;
    // FilterWithReadBuffer is the one that drops it.
    run.copy = ReadBytes(folder / "out");
    run.lyrics = ReadBytes(folder / "text");
    return run;
}

Bytes FilterWithReadBuffer(const Bytes& source, std::size_t readBufferSize)
{
    WalkRun run = WalkWithReadBuffer(source, readBufferSize);
    return run.result.end == FilterEnd::Complete ? std::move(run.copy) : Bytes {};
}

ConversionRun RunConversion(const Bytes& source, const ConversionOptions& options)
{
    TempFolder folder;
    const std::string sourcePath = folder / "song.mid";
    const std::string outputDir = folder / "no_Lyric";
    const std::string copyPath = outputDir + "/song.mid";
    const std::string textPath = outputDir + "/song.txt";
    WriteBytes(sourcePath, source);
    // The folder must exist before any earlier copy or text can be placed in it.
    std::filesystem::create_directory(outputDir);
    if (options.existingCopy)
        WriteBytes(copyPath, *options.existingCopy);
    if (options.existingText)
        WriteBytes(textPath, *options.existingText);

    ConversionRun run;
    run.state.unrestrictedMode = options.unrestricted ? kFlagOn : kFlagOff;
    run.state.extractLyrics = options.exportLyrics ? kFlagOn : kFlagOff;
    if (options.hookOnEachBuffer)
        run.state.keepAlive = LetTheReadingGoOn;
    ConvertMidiFile(run.state, sourcePath, copyPath);

    run.outcome = run.state.lastOutcome;
    // A missing file leaves the optional unset, which keeps it apart from an empty file.
    if (FileExists(copyPath))
        run.copy = ReadBytes(copyPath);
    if (FileExists(textPath))
        run.text = ReadBytes(textPath);
    run.outputEntries = FolderEntries(outputDir);
    EXPECT_EQ(ReadBytes(sourcePath), source) << "the source was changed";
    // The state is fresh, so a sum of 1 means this one file was counted once, under a single
    // outcome.
    EXPECT_EQ(run.state.convertedCount + run.state.refusedCount + run.state.failedCount, 1);
    return run;
}
