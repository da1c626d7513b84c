// Times odelix as a user meets it: whole processes started from outside,
// each against a baseline in the same run (cat, /bin/true, cp), as the
// median of paired runs, the destination removed before every run and the
// page cache warm.  Prints every case with its goal beside it.
//
//   odelix_bench ODELIX [--mib N] [--pairs N] [--smoke]
//   odelix_bench --write-input FILE [--mib N] [--lyric-bytes N | --mix]

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bench/child_process.h"
#include "bench/song_generator.h"

namespace {

namespace fs = std::filesystem;

// Both byte units are 64-bit because sizes here pass 32 bits: the largest accepted --mib, 100000,
// comes to 104,857,600,000 bytes.
constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kKiB = 1024;
constexpr int kDefaultMiB = 100;
// Odd, like the count for short runs, so that the median is a pair really measured and not the
// mean of two.
constexpr int kDefaultPairs = 9;
// Short runs vary more: they take more pairs.
constexpr int kShortRunPairs = 51;
constexpr int kBatchFiles = 1000;
// The row label "200-byte lyrics" in Run spells this number out, so the two have to change
// together.
constexpr std::uint32_t kLongLyricBytes = 200;
// The goals, as ratios to the baseline.
constexpr double kShortLyricsGoal = 1.5;
constexpr double kRandomMixGoal = 1.7;
// Below 1, so here odelix has to finish in at most half the time of cat on the same file.
constexpr double kLongLyricsGoal = 0.5;
constexpr double kSmallFileGoal = 1.2;
constexpr double kBatchGoal = 1.1;
constexpr long kMemoryGoalKiB = 6 * 1024;

// Filled once by ParseOptions and only read afterwards. An empty odelix or writeInput means it was
// not given; a non-empty writeInput makes main write one file and stop without measuring.
struct Options {
    std::string odelix;
    int mib = kDefaultMiB;
    int pairs = kDefaultPairs;
    bool smoke = false; // small files, one pair, the copies checked, no goals
    std::string writeInput;
    std::uint32_t lyricBytes = 0;
    bool mix = false;
};

// Ends the process with status 2, which keeps a wrong command line apart from the status 1 of a
// failed run. Since it never returns, callers may rely on the condition they tested just before.
[[noreturn]] void FailUsage(const std::string& problem)
{
    std::fprintf(stderr,
                 "odelix_bench: %s\n"
                 "usage: odelix_bench ODELIX [--mib N] [--pairs N] [--smoke]\n"
                 "       odelix_bench --write-input FILE [--mib N] [--lyric-bytes N | --mix]\n"
                 "  --mib N          size of the large inputs in MiB (default %d)\n"
                 "  --pairs N        paired runs per case, median kept (default %d)\n"
                 "  --smoke          small inputs and one pair: checks the bench runs, times nothing\n"
                 "  --write-input    only write a large input to FILE, for profiling\n"
                 "  --lyric-bytes N  its lyrics' length (default: short syllables)\n"
                 "  --mix            a random mix of events instead of the regular song\n",
                 problem.c_str(), kDefaultMiB, kDefaultPairs);
    std::exit(2);
}

int PositiveNumber(std::string_view flag, const char* text)
{
    // A flag that is the last word hands over argv[argc], which the language guarantees to be
    // null, so a missing number ends here and not in strtol.
    if (text == nullptr)
        FailUsage(std::string(flag) + " needs a number");
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // Four ways to fail: out of range for long, no digits at all, something left over after the
    // digits ("12x"), or outside 1 to 100000. The upper bound also makes the cast to int lossless.
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 100000)
        FailUsage(std::string(flag) + " needs a positive number, not \"" + text + "\"");
    return static_cast<int>(value);
}

// Reads flags and the program path in any order; a repeated flag keeps its last value. The first
// word that is neither a flag nor a flag's value becomes the program, and a second one is an
// error.
Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--mib")
            options.mib = PositiveNumber(argument, argv[++i]);
        else if (argument == "--pairs")
            options.pairs = PositiveNumber(argument, argv[++i]);
        else if (argument == "--lyric-bytes")
            options.lyricBytes = static_cast<std::uint32_t>(PositiveNumber(argument, argv[++i]));
        else if (argument == "--mix")
            options.mix = true;
        else if (argument == "--smoke")
            options.smoke = true;
        else if (argument == "--write-input" && i + 1 < argc)
            options.writeInput = argv[++i];
        else if (argument.starts_with("--"))
            FailUsage("unknown option " + std::string(argument));
        else if (options.odelix.empty())
            options.odelix = argument;
        else
            FailUsage("more than one program named");
    }
    if (options.odelix.empty() && options.writeInput.empty())
        FailUsage("the path of the odelix binary is missing");
    return options;
}

// ---------------------------------------------------------------------------
// Paired runs

double Median(std::vector<double> values)
{
    // Sorts its own copy, so the caller's runs keep their order. The list must not be empty, which
    // holds because at least one pair is always run. {3, 1, 2} gives 2; {4, 1, 3, 2} has middle 2
    // and gives (2 + 3) / 2 = 2.5.
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One side of a pair: made ready untimed (a destination removed), then run.
struct Side {
    // Both callables are invoked long after the function that built the Side has returned, so
    // whatever they capture has to be held by value or outlive the measuring.
    std::function<void()> prepare;
    std::function<ChildRun()> run;
};

struct PairStats {
    double baselineSeconds = 0; // medians
    double odelixSeconds = 0;
    // Not the quotient of the two medians above: baselines of 10, 20 and 40 against 30, 10 and 20
    // give ratios 3, 0.5 and 0.5, so 0.5 here, while both medians are 20.
    double ratio = 0;       // median of the pairs' odelix / baseline
    long odelixPeakKiB = 0; // highest of all runs
};

ChildRun RunSide(const Side& side)
{
    side.prepare();
    return side.run();
}

// One warm-up run of each, then pairs, the order turned every pair so that
// a drift of the machine's load falls on both alike.
PairStats MeasurePairs(int pairs, const Side& baseline, const Side& odelix)
{
    // The baseline goes first in the warm-up as well. The case that replaces an existing copy
    // depends on it: its baseline leaves behind the copy that the other side then finds. The time
    // of both warm-up runs is dropped, but odelix's memory peak counts.
    RunSide(baseline);
    PairStats stats;
    stats.odelixPeakKiB = RunSide(odelix).peakKiB;
    std::vector<double> base, ours, ratios;
    for (int i = 0; i < pairs; ++i) {
        ChildRun a, b;
        if (i % 2 == 0) {
            a = RunSide(baseline);
            b = RunSide(odelix);
        } else {
            b = RunSide(odelix);
            a = RunSide(baseline);
        }
        base.push_back(a.seconds);
        ours.push_back(b.seconds);
        // Divided within the pair, so that a slow spell of the machine covering both runs largely
        // cancels out.
        ratios.push_back(b.seconds / a.seconds);
        stats.odelixPeakKiB = std::max(stats.odelixPeakKiB, b.peakKiB);
    }
    stats.baselineSeconds = Median(base);
    stats.odelixSeconds = Median(ours);
    stats.ratio = Median(ratios);
    return stats;
}

void RemoveAll(const fs::path& path)
{
    // A path that does not exist is no error for remove_all, so the first run, with nothing to
    // remove yet, passes too.
    std::error_code error;
    fs::remove_all(path, error);
    if (error)
        throw std::system_error(error, "cannot remove " + path.string());
}

fs::path CopyOf(const fs::path& source)
{
    return source.parent_path() / "no_Lyric" / source.filename();
}

// odelix on the named files, each run checked: the copies exist and are
// smaller than their sources.
Side OdelixOn(const std::string& odelix, const std::vector<fs::path>& sources, bool throughShell, bool fresh = true)
{
    // sources must not be empty and must all lie in one folder, since only the no_Lyric folder
    // beside the first is removed. With fresh false nothing is removed, and the run meets whatever
    // copy the run before it left.
    std::vector<std::string> args;
    // After -c and its script, sh takes the next word as $0 and the rest as $@, so the quoted
    // script runs the program with its paths intact, spaces included. Going through a shell
    // matches the cat side, which needs one for its redirection, so both carry the shell's
    // start-up.
    if (throughShell)
        args = {"/bin/sh", "-c", "\"$0\" \"$@\"", odelix};
    else
        args = {odelix};
    for (const fs::path& source : sources)
        args.push_back(source.string());
    const fs::path folder = sources.front().parent_path() / "no_Lyric";
    return Side {
        [folder, fresh] {
            if (fresh)
                RemoveAll(folder);
        },
        [args, sources] {
            const ChildRun run = RunChild(args);
            CheckExitedCleanly(run, "odelix " + sources.front().string());
            // Only the first and last sources are looked at, which keeps a batch of 1000 cheap to
            // check; with a single source both are the same file. The run's time is already taken
            // by now, so the check does not add to it.
            for (const fs::path& source : {sources.front(), sources.back()}) {
                std::error_code error;
                const auto size = fs::file_size(CopyOf(source), error);
                if (error || size >= fs::file_size(source))
                    throw std::runtime_error("odelix made no shorter copy of " + source.string());
            }
            return run;
        },
    };
}

Side CatThroughShell(const fs::path& source, const fs::path& destination)
{
    // The paths travel as $0 and $1 and are never pasted into the script, so no character in them
    // can be read as shell syntax.
    return Side {
        [destination] { RemoveAll(destination); },
        [source, destination] {
            const ChildRun run =
                RunChild({"/bin/sh", "-c", "cat \"$0\" > \"$1\"", source.string(), destination.string()});
            CheckExitedCleanly(run, "cat");
            return run;
        },
    };
}

// ---------------------------------------------------------------------------
// The cases

struct Row {
    std::string name;
    std::string baselineName;
    PairStats stats;
    std::string goal;
    std::optional<bool> met; // empty where the goal is only reported
};

std::string Milliseconds(double seconds)
{
    char text[32];
    // Two decimals below a tenth of a second, none above: 0.0123 s prints as "12.30 ms" and 1.5 s
    // as "1500 ms".
    std::snprintf(text, sizeof text, seconds < 0.1 ? "%.2f ms" : "%.0f ms", seconds * 1000);
    return text;
}

void PrintRows(const std::vector<Row>& rows)
{
    std::printf("%-44s %-10s %11s %11s %9s  %s\n", "case", "baseline", "baseline", "odelix", "ratio", "goal");
    for (const Row& row : rows) {
        std::printf("%-44s %-10s %11s %11s %8.2fx  %s%s\n", row.name.c_str(), row.baselineName.c_str(),
                    Milliseconds(row.stats.baselineSeconds).c_str(), Milliseconds(row.stats.odelixSeconds).c_str(),
                    row.stats.ratio, row.goal.c_str(),
                    !row.met       ? ""
                        : *row.met ? "  met"
                                   : "  MISSED");
    }
}

std::string LoadAverage()
{
    // Only the first three fields of the line are kept. If the file cannot be read the strings
    // stay empty and the bench goes on.
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void Run(const Options& options)
{
    // Tested before any input is generated, so that a wrong path fails at once and not after
    // hundreds of MiB have been written.
    if (access(options.odelix.c_str(), X_OK) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot run " + options.odelix);
    const TempFolder temp;
    const fs::path& folder = temp.Path();
    const int pairs = options.smoke ? 1 : options.pairs;
    // The short cases never take fewer than 51 pairs outside a smoke run: --pairs 9 gives 51,
    // --pairs 80 gives 80.
    const int shortPairs = options.smoke ? 1 : std::max(pairs, kShortRunPairs);
    const std::uint64_t large = options.smoke ? 2 * kMiB : static_cast<std::uint64_t>(options.mib) * kMiB;
    const std::string largeName = std::to_string(large / kMiB) + " MiB";
    const int batchFiles = options.smoke ? 10 : kBatchFiles;

    std::printf("machine: %ld processors, load average %s at the start\n", sysconf(_SC_NPROCESSORS_ONLN),
                LoadAverage().c_str());
    std::printf(
        "median of %d paired runs (%d for the short ones) after a warm-up, started by fork, exec and "
        "wait4;\nthe copy's folder or file removed before every run; peak memory is ru_maxrss\n\n",
        pairs, shortPairs);

    const fs::path shortLyrics = folder / "short-lyrics.mid";
    const fs::path randomMix = folder / "random-mix.mid";
    const fs::path longLyrics = folder / "long-lyrics.mid";
    const fs::path small = folder / "small.mid";
    // These four inputs share one folder and therefore one no_Lyric folder, which every fresh
    // odelix run removes whole, including the copy left by an earlier case.
    GenerateSong(shortLyrics, {large, 0});
    GenerateRandomMix(randomMix, large);
    GenerateSong(longLyrics, {large, kLongLyricBytes});
    GenerateSong(small, {10 * kKiB, 0});
    const fs::path catCopy = folder / "cat-copy";

    std::vector<Row> rows;
    // Compares the unrounded ratio while the table shows two decimals, so 1.504 against a goal of
    // 1.5 prints as 1.50x and still counts as missed. In a smoke run met stays empty and no
    // verdict is printed.
    const auto ratioRow = [&](std::string name, std::string baseline, const PairStats& stats, double goal) {
        std::optional<bool> met;
        if (!options.smoke)
            met = stats.ratio <= goal;
        char text[32];
        std::snprintf(text, sizeof text, "at most %.1fx", goal);
        rows.push_back({std::move(name), std::move(baseline), stats, text, met});
    };

    ratioRow(largeName + ", a short lyric every few events", "cat",
             MeasurePairs(pairs, CatThroughShell(shortLyrics, catCopy), OdelixOn(options.odelix, {shortLyrics}, true)),
             kShortLyricsGoal);
    ratioRow(largeName + ", a random mix of events", "cat",
             MeasurePairs(pairs, CatThroughShell(randomMix, catCopy), OdelixOn(options.odelix, {randomMix}, true)),
             kRandomMixGoal);
    ratioRow(largeName + ", 200-byte lyrics", "cat",
             MeasurePairs(pairs, CatThroughShell(longLyrics, catCopy), OdelixOn(options.odelix, {longLyrics}, true)),
             kLongLyricsGoal);
    const PairStats smallStats =
        MeasurePairs(shortPairs, CatThroughShell(small, catCopy), OdelixOn(options.odelix, {small}, true));
    ratioRow("10 KiB file", "cat", smallStats, kSmallFileGoal);

    // Neither side writes anything, so there is nothing to prepare. Against /bin/true, a program
    // that does nothing, the ratio shows what starting odelix costs.
    const Side trueSide {[] {}, [] { return RunChild({"/bin/true"}); }};
    const Side versionSide {[] {},
                            [&] {
                                const ChildRun run = RunChild({options.odelix, "--version"});
                                CheckExitedCleanly(run, "odelix --version");
                                return run;
                            }};
    const PairStats version = MeasurePairs(shortPairs, trueSide, versionSide);
    rows.push_back({"odelix --version", "/bin/true", version, "(none)", std::nullopt});

    // The copy already stands: it is replaced, flushed to the disk first.
    const PairStats replace = MeasurePairs(pairs, OdelixOn(options.odelix, {shortLyrics}, false),
                                           OdelixOn(options.odelix, {shortLyrics}, false, false));
    rows.push_back(
        {"replacing an existing copy, " + largeName, "fresh copy", replace, "stays, reported", std::nullopt});

    // A batch of small files named in one call, against cp of the same files.
    const fs::path batchFolder = folder / "batch";
    const fs::path cpFolder = folder / "cp-copies";
    fs::create_directory(batchFolder);
    std::vector<fs::path> batch;
    for (int i = 0; i < batchFiles; ++i) {
        // Counting from 1000 gives every name four digits, song-1000.mid to song-1999.mid for the
        // full batch, so all paths are equally long.
        batch.push_back(batchFolder / ("song-" + std::to_string(1000 + i) + ".mid"));
        fs::copy_file(small, batch.back());
    }
    std::vector<std::string> cpArgs {"/bin/cp"};
    for (const fs::path& file : batch)
        cpArgs.push_back(file.string());
    cpArgs.push_back(cpFolder.string());
    // cp accepts several sources only if the last argument is an existing directory, so the folder
    // is made anew after its removal. That happens in the untimed step. Capturing by reference
    // works here because cpArgs and cpFolder live until Run ends.
    const Side cpSide {[&] {
                           RemoveAll(cpFolder);
                           fs::create_directory(cpFolder);
                       },
                       [&] {
                           const ChildRun run = RunChild(cpArgs);
                           CheckExitedCleanly(run, "cp");
                           return run;
                       }};
    const PairStats batchStats = MeasurePairs(pairs, cpSide, OdelixOn(options.odelix, batch, false));
    ratioRow(std::to_string(batchFiles) + " files of 10 KiB in one call", "cp", batchStats, kBatchGoal);

    // Peak memory of odelix started directly, at the large size.
    long peakKiB = 0;
    for (const fs::path& source : {shortLyrics, randomMix, longLyrics}) {
        // Without the shell, so the process measured is odelix itself. The highest of three runs
        // on each of the three large inputs is kept.
        const Side side = OdelixOn(options.odelix, {source}, false);
        for (int i = 0; i < 3; ++i)
            peakKiB = std::max(peakKiB, RunSide(side).peakKiB);
    }

    PrintRows(rows);
    // The goal is strict, unlike the time ratios: a peak of exactly 6144 KiB counts as missed.
    std::printf("\n%-44s %.1f MiB  goal: under %ld MiB%s\n", ("peak resident memory at " + largeName).c_str(),
                static_cast<double>(peakKiB) / 1024, kMemoryGoalKiB / 1024,
                options.smoke                  ? ""
                    : peakKiB < kMemoryGoalKiB ? "  met"
                                               : "  MISSED");
    std::printf("%-44s %.1f MiB (10 KiB file)\n", "peak resident memory, small file",
                static_cast<double>(smallStats.odelixPeakKiB) / 1024);
    std::printf("\nload average %s at the end\n", LoadAverage().c_str());
}

} // namespace

int main(int argc, char** argv)
{
    // Outside the try block, as a bad command line ends the process by itself and throws nothing.
    const Options options = ParseOptions(argc, argv);
    try {
        if (!options.writeInput.empty()) {
            // Needs no odelix path. With --mix the lyric length is ignored, since the random mix
            // takes only a size.
            const std::uint64_t bytes = static_cast<std::uint64_t>(options.mib) * kMiB;
            if (options.mix)
                GenerateRandomMix(options.writeInput, bytes);
            else
                GenerateSong(options.writeInput, {bytes, options.lyricBytes});
            return 0;
        }
        // Missed goals are only printed. The exit status turns to 1 just when something throws,
        // such as a child that failed or a copy that is not shorter than its source.
        Run(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "odelix_bench: FAILED: %s\n", error.what());
        return 1;
    }
    return 0;
}
