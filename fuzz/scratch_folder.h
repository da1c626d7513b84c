// The private folder of a fuzz run, holding the source file and the output
// folder beside it; removed at exit.  Memory-backed when possible: the
// fuzzer writes a file on every run.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class ScratchFolder {
public:
    // `tool` names the fuzz target in a failure; `outputName` is the output
    // folder's name.
    ScratchFolder(const char* tool, const char* outputName)
    {
        std::string pattern = (BaseFolder() / "odelix-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::fprintf(stderr, "%s: mkdtemp: cannot make a scratch folder\n", tool);
            std::abort();
        }
        root_ = pattern;
        output_ = root_ / outputName;
        std::error_code error;
        if (!std::filesystem::create_directory(output_, error)) {
            std::fprintf(stderr, "%s: cannot create %s\n", tool, output_.c_str());
            std::abort();
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    const std::filesystem::path& Root() const { return root_; }
    const std::filesystem::path& Output() const { return output_; }

private:
    static std::filesystem::path BaseFolder()
    {
        std::error_code ignored;
        if (std::filesystem::is_directory("/dev/shm", ignored))
            return "/dev/shm";
        return std::filesystem::temp_directory_path();
    }

    std::filesystem::path root_;
    std::filesystem::path output_;
};
