// Times odelix against `cat src > dst` on generated lyric-rich MIDI files of
// about 1 MB and about 100 MB, and reports odelix's peak memory for each.
//
//   odelix_bench_cat ODELIX [--megabytes N] [--runs N]

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kDefaultMegabytes = 100;
constexpr int kSmallMegabytes = 1;
constexpr int kDefaultRuns = 5;
// Decimal megabytes: an input of 100 MB means 100,000,000 bytes, while memory is counted in units
// of 1024.
constexpr std::uint64_t kBytesPerMegabyte = 1000 * 1000;
// The highest odelix/cat time ratio that still meets the goal; it is tested on the last row alone.
constexpr double kTimeGoal = 3.0;
// An exclusive limit: a peak of exactly 16384 KiB misses the goal.
constexpr long kMemoryGoalKiB = 16 * 1024;

// ---------------------------------------------------------------------------
// Command line

struct Options {
    std::string odelix;
    int megabytes = kDefaultMegabytes;
    int runs = kDefaultRuns;
    std::string writeInput; // only write the large input there, for profiling
};

// Ends the process with status 2, which sets a wrong command line apart from a failed run, for
// which main returns 1. As it does not return, callers need no branch after it.
[[noreturn]] void FailUsage(const std::string& problem)
{
    std::fprintf(stderr,
                 "odelix_bench_cat: %s\n"
                 "usage: odelix_bench_cat ODELIX [--megabytes N] [--runs N]\n"
                 "       odelix_bench_cat --write-input FILE [--megabytes N]\n"
                 "  --megabytes N  size of the large input (default %d)\n"
                 "  --runs N       timed runs per command, best kept (default %d)\n"
                 "  --write-input  only write the large input to FILE, for profiling\n",
                 problem.c_str(), kDefaultMegabytes, kDefaultRuns);
    std::exit(2);
}

int PositiveNumber(std::string_view flag, const char* text)
{
    // A flag that ends the command line takes argv[argc], which is a null pointer by the
    // language's rules, and so lands here.
    if (text == nullptr)
        FailUsage(std::string(flag) + " needs a number");
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // An empty text leaves end at text, and "12x" leaves it at the x; both are refused. The bounds
    // 1 to 100000 also make the cast to int lossless and guarantee at least one timed run.
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 100000)
        FailUsage(std::string(flag) + " needs a positive number, not \"" + text + "\"");
    return static_cast<int>(value);
}

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // The increment inside the call consumes the value, so the loop does not take it for the
        // program's path.
        if (argument == "--megabytes")
            options.megabytes = PositiveNumber(argument, argv[++i]);
        else if (argument == "--runs")
            options.runs = PositiveNumber(argument, argv[++i]);
        else if (argument == "--write-input" && i + 1 < argc)
            options.writeInput = argv[++i];
        else if (argument.starts_with("--"))
            FailUsage("unknown option " + std::string(argument));
        else if (options.odelix.empty())
            options.odelix = argument;
        else
            FailUsage("more than one program named");
    }
    // Either one is enough. When both are given, main writes the input and does not run the
    // program.
    if (options.odelix.empty() && options.writeInput.empty())
        FailUsage("the path of the odelix binary is missing");
    return options;
}

// ---------------------------------------------------------------------------
// Files

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "odelix-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs the writable string, which afterwards
        // holds the real folder name.
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "cannot make a temporary folder");
        path_ = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder()
    {
        // The overload with an error code does not throw on a file system error, which matters
        // when the destructor runs while another exception unwinds.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }

    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

class UniqueFd {
public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd()
    {
        if (fd_ >= 0)
            close(fd_);
    }

    int Get() const { return fd_; }

private:
    int fd_;
};

void RemoveIfPresent(const fs::path& path)
{
    // A missing file is no error for fs::remove, so this throws only when something is there and
    // cannot be removed.
    std::error_code error;
    fs::remove(path, error);
    if (error)
        throw std::system_error(error, "cannot remove " + path.string());
}

// ---------------------------------------------------------------------------
// Standard MIDI File generation

// Writes a Standard MIDI File straight to disk; each track's length field is
// patched in when the track ends, so no track is ever held in memory.
class SmfWriter {
public:
    // The track count goes into the header at once and is not patched later, so the caller must
    // write exactly that many tracks. The header bytes are added to trackBytes_ as well, which
    // does no harm because BeginTrack resets it.
    SmfWriter(const fs::path& path, std::uint16_t trackCount) : out_(path, std::ios::binary | std::ios::trunc)
    {
        constexpr std::uint16_t kFormat = 1;
        constexpr std::uint16_t kTicksPerQuarter = 480;
        Raw("MThd");
        Big32(6);
        Big16(kFormat);
        Big16(trackCount);
        Big16(kTicksPerQuarter);
    }

    void BeginTrack()
    {
        Raw("MTrk");
        // Remembers where the length field starts, so that EndTrack can come back and fill in the
        // placeholder zero.
        lengthField_ = out_.tellp();
        Big32(0);
        // Reset after the placeholder is written, because Big32 counts its own four bytes and the
        // length must cover only what follows the field.
        trackBytes_ = 0;
    }

    void EndTrack()
    {
        // The end-of-track event, bytes 00 FF 2F 00, is part of the track's length and must be
        // written before the count is used.
        Meta(0, 0x2F, "");
        const std::streampos end = out_.tellp();
        out_.seekp(lengthField_);
        // The count is passed before Big32 adds four to it. From here until the next BeginTrack it
        // no longer matches the track.
        Big32(static_cast<std::uint32_t>(trackBytes_));
        out_.seekp(end);
    }

    // A channel message; leave the status out to use running status.
    void Event(std::uint32_t delta, std::initializer_list<std::uint8_t> bytes)
    {
        VarLen(delta);
        for (std::uint8_t byte : bytes)
            Put(byte);
    }

    void Meta(std::uint32_t delta, std::uint8_t type, std::string_view data)
    {
        VarLen(delta);
        Put(0xFF);
        Put(type);
        VarLen(static_cast<std::uint32_t>(data.size()));
        Raw(data);
    }

    // F0, the length, the data and the closing F7 (counted in the length).
    void SystemExclusive(std::uint32_t delta, std::string_view data)
    {
        VarLen(delta);
        Put(0xF0);
        VarLen(static_cast<std::uint32_t>(data.size() + 1));
        Raw(data);
        Put(0xF7);
    }

    std::uint64_t TrackBytes() const { return trackBytes_; }

    void Close(const fs::path& path)
    {
        // Stream failures stick, so this one check after the final flush also reports a failed
        // open or an earlier failed write. The path serves only for the message.
        out_.close();
        if (!out_)
            throw std::runtime_error("cannot write " + path.string());
    }

private:
    // Put and Raw are the two places where bytes reach the file. Both count them, which keeps the
    // track length right whatever is written.
    void Put(std::uint8_t byte)
    {
        out_.put(static_cast<char>(byte));
        ++trackBytes_;
    }
    void Raw(std::string_view bytes)
    {
        out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        trackBytes_ += bytes.size();
    }
    // MIDI files store numbers high byte first: 480 becomes 01 E0.
    void Big16(std::uint16_t value)
    {
        Put(static_cast<std::uint8_t>(value >> 8));
        Put(static_cast<std::uint8_t>(value));
    }
    void Big32(std::uint32_t value)
    {
        Big16(static_cast<std::uint16_t>(value >> 16));
        Big16(static_cast<std::uint16_t>(value));
    }
    // Writes seven bits per byte, highest group first, with the top bit set on all but the last
    // byte. For 240 the shift stops at 7, giving 81 70. The limit of 21 allows at most four bytes,
    // so values must stay below 2^28.
    void VarLen(std::uint32_t value)
    {
        int shift = 0;
        while (shift < 21 && (value >> (shift + 7)) != 0)
            shift += 7;
        for (; shift > 0; shift -= 7)
            Put(static_cast<std::uint8_t>(0x80 | ((value >> shift) & 0x7F)));
        Put(static_cast<std::uint8_t>(value & 0x7F));
    }

    std::ofstream out_;
    std::streampos lengthField_ {};
    std::uint64_t trackBytes_ = 0;
};

constexpr std::uint16_t kTrackCount = 3;
constexpr std::uint8_t kCopyright = 0x02;
constexpr std::uint8_t kTrackName = 0x03;
constexpr std::uint8_t kLyric = 0x05;
constexpr std::uint8_t kTempo = 0x51;
constexpr std::string_view kMarker = "(C)Tunari";
constexpr std::string_view kSyllables[] = {"la", "na ", "ka-", "shi", "ro\r", "mi ", "to-", "ri\n", "a", "yo "};
constexpr std::string_view kSysex = "\x41\x10\x42\x12\x40\x00\x7F\x00\x41";

// One lyric syllable sung over a two-note chord: the lyric, a note-on, a
// second note-on in running status, and both notes released, the first by a
// running-status note-on of velocity 0.  Now and then a controller pair and a
// system exclusive message come along.
void WritePhrase(SmfWriter& smf, std::minstd_rand& random, std::uint8_t channel, std::uint64_t index)
{
    // The channel fills the low four bits of the status byte; GenerateSong passes the track index,
    // 0 to 2.
    const auto noteOn = static_cast<std::uint8_t>(0x90 | channel);
    const auto noteOff = static_cast<std::uint8_t>(0x80 | channel);
    const auto controller = static_cast<std::uint8_t>(0xB0 | channel);
    // Gives notes 48 to 71, so the upper note of the chord reaches at most 75, well inside the
    // data byte range of 0 to 127. The order of the random draws is part of what makes the file
    // repeatable.
    const auto root = static_cast<std::uint8_t>(48 + random() % 24);
    const auto third = static_cast<std::uint8_t>(root + 4);
    const std::uint32_t lyricDelta = random() % 4 == 0 ? 60 : 0;

    smf.Meta(lyricDelta, kLyric, kSyllables[random() % std::size(kSyllables)]);
    // A meta event or system exclusive message cancels running status, so the first note after the
    // lyric must carry its status byte. The next two events lean on it and must directly follow.
    smf.Event(0, {noteOn, root, 100});
    smf.Event(0, {third, 90});
    smf.Event(240, {root, 0});
    smf.Event(0, {noteOff, third, 64});
    if (index % 8 == 0) {
        smf.Event(0, {controller, 7, 100});
        smf.Event(0, {10, 64});
    }
    if (index % 32 == 0)
        smf.SystemExclusive(0, kSysex);
}

// A format 1 file of about targetBytes, carrying the maker's marker first in
// track 1.
void GenerateSong(const fs::path& path, std::uint64_t targetBytes)
{
    // For 1,000,000 bytes each of the three tracks aims at 333,333.
    const std::uint64_t trackTarget = targetBytes / kTrackCount;
    // A fixed seed makes every start of the bench produce the same file for the same size, so
    // timings can be compared.
    std::minstd_rand random(20240501);
    SmfWriter smf(path, kTrackCount);
    std::uint64_t phrase = 0;
    for (std::uint8_t track = 0; track < kTrackCount; ++track) {
        smf.BeginTrack();
        if (track == 0) {
            smf.Meta(0, kCopyright, kMarker);
            smf.Meta(0, kTempo, "\x07\xA1\x20");
        }
        smf.Meta(0, kTrackName, "Voice " + std::to_string(track + 1));
        // The size is tested before a phrase is written, so a track runs over its target by part
        // of a phrase and the end event. The phrase number carries on from track to track.
        while (smf.TrackBytes() < trackTarget)
            WritePhrase(smf, random, track, phrase++);
        smf.EndTrack();
    }
    smf.Close(path);
}

// ---------------------------------------------------------------------------
// Running and timing

struct ChildRun {
    double seconds = 0;
    long peakKiB = 0;
    int status = 0;
};

// Runs args[0] with args, standard output going to stdoutPath when it is
// given.  The bench keeps its own memory small: a child's peak memory counts
// what it inherited at the fork.
ChildRun RunChild(const std::vector<std::string>& args, const fs::path& stdoutPath = {})
{
    // Built before the fork, so the child has only system calls left to make. The pointers refer
    // into args, which outlives them.
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // The clock starts before the fork and stops after the wait, so process creation and exit
    // count in the time for both programs alike.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::system_error(errno, std::generic_category(), "cannot fork");
    if (pid == 0) {
        if (!stdoutPath.empty()) {
            const int fd = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // The child leaves through _exit so that it does not flush output buffers copied from
            // the parent. Status 126 means the output could not be set up, 127 that the program
            // could not be started.
            if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0)
                _exit(126);
            close(fd);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }

    ChildRun run;
    rusage usage {};
    // A signal can interrupt the wait without the child having ended, so EINTR just waits again.
    while (wait4(pid, &run.status, 0, &usage) < 0) {
        if (errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "cannot wait for " + args[0]);
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKiB = usage.ru_maxrss;
    return run;
}

// A wait status packs exit code and signal number together, so the macros must take it apart
// before either is shown.
std::string DescribeStatus(int status)
{
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("signal ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

void CheckExitedCleanly(const ChildRun& run, const std::string& what)
{
    if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0)
        throw std::runtime_error(what + " ended with " + DescribeStatus(run.status));
}

struct Timing {
    double bestSeconds = 0;
    long peakKiB = 0;
};

// One warm-up run, so that every timed run reads from the page cache, then
// the best of runs.  Peak memory is the highest of all runs.
Timing Measure(int runs, const std::function<ChildRun()>& runOnce)
{
    Timing timing;
    // The warm-up's time is dropped, but its memory counts towards the peak.
    timing.peakKiB = runOnce().peakKiB;
    for (int i = 0; i < runs; ++i) {
        const ChildRun run = runOnce();
        // The first run is always taken, since bestSeconds starts at 0 and no time would be below
        // it. Runs of 9, 7 and 8 ms give 7 ms.
        if (i == 0 || run.seconds < timing.bestSeconds)
            timing.bestSeconds = run.seconds;
        timing.peakKiB = std::max(timing.peakKiB, run.peakKiB);
    }
    return timing;
}

Timing TimeCat(const fs::path& source, const fs::path& destination, int runs)
{
    const auto sourceSize = fs::file_size(source);
    return Measure(runs, [&] {
        // Each run creates its output anew, so none pays for truncating an earlier one. This and
        // the checks below lie outside the time that RunChild takes.
        RemoveIfPresent(destination);
        const ChildRun run = RunChild({"/bin/cat", source.string()}, destination);
        CheckExitedCleanly(run, "cat");
        if (fs::file_size(destination) != sourceSize)
            throw std::runtime_error("cat wrote " + std::to_string(fs::file_size(destination)) + " bytes of "
                                     + std::to_string(sourceSize));
        return run;
    });
}

void CheckCopy(const fs::path& source, const fs::path& copy)
{
    std::error_code error;
    // The error code turns a missing file into a plain false, so the clearer message below is
    // thrown.
    if (!fs::is_regular_file(copy, error))
        throw std::runtime_error("odelix made no copy " + copy.string());
    const auto copySize = fs::file_size(copy);
    const auto sourceSize = fs::file_size(source);
    // An equal size fails too: a copy with its lyrics removed has to be shorter, so this catches a
    // run that merely copied the file.
    if (copySize >= sourceSize)
        throw std::runtime_error("the copy " + copy.string() + " (" + std::to_string(copySize)
                                 + " bytes) is not smaller than the source (" + std::to_string(sourceSize)
                                 + " bytes)");
}

Timing TimeOdelix(const std::string& odelix, const fs::path& source, int runs)
{
    const fs::path copy = source.parent_path() / "no_Lyric" / source.filename();
    return Measure(runs, [&] {
        // Without this, a copy left by the previous run could pass CheckCopy even if the present
        // run wrote nothing.
        RemoveIfPresent(copy);
        // With no output path given, odelix writes to the bench's own standard output.
        const ChildRun run = RunChild({odelix, source.string()});
        CheckExitedCleanly(run, "odelix " + source.string());
        CheckCopy(source, copy);
        return run;
    });
}

// ---------------------------------------------------------------------------
// Report

struct Row {
    std::uint64_t inputBytes = 0;
    Timing cat;
    Timing odelix;

    // Below 1 means that odelix was faster; 6 ms against 2 ms gives 3.
    double Ratio() const { return odelix.bestSeconds / cat.bestSeconds; }
};

Row Compare(const Options& options, const fs::path& folder, int megabytes)
{
    const std::string stem = "song-" + std::to_string(megabytes) + "mb";
    const fs::path source = folder / (stem + ".mid");
    const fs::path catCopy = folder / (stem + ".cat");
    GenerateSong(source, static_cast<std::uint64_t>(megabytes) * kBytesPerMegabyte);

    Row row;
    // Taken from the file itself, since the generator overshoots the requested size a little.
    row.inputBytes = fs::file_size(source);
    row.cat = TimeCat(source, catCopy, options.runs);
    row.odelix = TimeOdelix(options.odelix, source, options.runs);
    // Frees the disk space before the next size is generated; the source and odelix's copy stay
    // until the temporary folder goes.
    RemoveIfPresent(catCopy);
    return row;
}

double Megabytes(std::uint64_t bytes)
{
    return static_cast<double>(bytes) / static_cast<double>(kBytesPerMegabyte);
}

double Mebibytes(long kib)
{
    return static_cast<double>(kib) / 1024.0;
}

void PrintRows(const std::vector<Row>& rows, int runs)
{
    std::printf("best of %d runs after one warm-up; peak memory is ru_maxrss, the highest of all runs\n\n", runs);
    std::printf("%12s  %10s  %10s  %10s  %12s  %12s\n", "input (MB)", "cat (ms)", "odelix (ms)", "odelix/cat",
                "odelix peak", "cat peak");
    for (const Row& row : rows) {
        std::printf("%12.1f  %10.2f  %10.2f  %9.2fx  %8.1f MiB  %8.1f MiB\n", Megabytes(row.inputBytes),
                    row.cat.bestSeconds * 1000, row.odelix.bestSeconds * 1000, row.Ratio(),
                    Mebibytes(row.odelix.peakKiB), Mebibytes(row.cat.peakKiB));
    }
}

void PrintGoals(const std::vector<Row>& rows)
{
    // Needs at least one row. Run adds the small size first and the requested one, which cannot be
    // smaller, last.
    const Row& largest = rows.back();
    const bool fastEnough = largest.Ratio() <= kTimeGoal;
    bool smallEnough = true;
    for (const Row& row : rows)
        smallEnough = smallEnough && row.odelix.peakKiB < kMemoryGoalKiB;
    std::printf("\ngoal: time within %.0fx of cat on the %.1f MB input: %s (%.2fx)\n", kTimeGoal,
                Megabytes(largest.inputBytes), fastEnough ? "met" : "MISSED", largest.Ratio());
    std::printf("goal: peak memory under %ld MiB at every size: %s\n", kMemoryGoalKiB / 1024,
                smallEnough ? "met" : "MISSED");
}

void Run(const Options& options)
{
    // Tested before any input is generated, so a wrong path fails at once.
    if (access(options.odelix.c_str(), X_OK) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot run " + options.odelix);
    // Removed when Run ends, also when an exception leaves it.
    const TempFolder folder;
    std::vector<Row> rows;
    rows.push_back(Compare(options, folder.Path(), kSmallMegabytes));
    // A request for 1 MB gives a single row instead of measuring the same size twice.
    if (options.megabytes != kSmallMegabytes)
        rows.push_back(Compare(options, folder.Path(), options.megabytes));
    PrintRows(rows, options.runs);
    PrintGoals(rows);
}

} // namespace

// A missed goal shows only in the printed text; the exit status stays 0 as long as the runs
// themselves succeed.
int main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    try {
        if (!options.writeInput.empty()) {
            GenerateSong(options.writeInput, static_cast<std::uint64_t>(options.megabytes) * kBytesPerMegabyte);
            return 0;
        }
        Run(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "odelix_bench_cat: FAILED: %s\n", error.what());
        return 1;
    }
    return 0;
}
