// Whole processes timed from outside: fork, exec, and wait4 with the
// child's resource usage.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct ChildRun {
    double seconds = 0;
    long peakKiB = 0; // ru_maxrss: the child's peak, or its largest descendant's
    int status = 0;
};

// Runs args[0] with args, standard output going to stdoutPath when it is
// given (else /dev/null).  The bench keeps its own memory small, since a
// child's peak counts what it held at the fork.
ChildRun RunChild(const std::vector<std::string>& args, const std::filesystem::path& stdoutPath = {});

// Throws unless the run exited with status 0.
void CheckExitedCleanly(const ChildRun& run, const std::string& what);

// A folder under the temporary directory, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};
