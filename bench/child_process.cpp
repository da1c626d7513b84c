/*
 * Starts a program in a forked child, times it from before the fork until it has been waited for,
 * and hands back its time, peak memory and raw wait status. A program that fails does not make
 * RunChild throw; callers pass the result to CheckExitedCleanly for that. The temporary folder
 * gives such runs a place for their files.
 */
#include "bench/child_process.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

ChildRun RunChild(const std::vector<std::string>& args, const fs::path& stdoutPath)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // Resolved before the fork, so the child allocates no memory.
    const std::string out = stdoutPath.empty() ? "/dev/null" : stdoutPath.string();

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::system_error(errno, std::generic_category(), "cannot fork");
    if (pid == 0) {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Exit status 126 means the output could not be redirected, 127 below that the program
        // could not be started.
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0)
            _exit(126);
        close(fd);
        execv(argv[0], argv.data());
        _exit(127);
    }

    ChildRun run;
    rusage usage {};
    while (wait4(pid, &run.status, 0, &usage) < 0) {
        if (errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "cannot wait for " + args[0]);
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKiB = usage.ru_maxrss;
    return run;
}

void CheckExitedCleanly(const ChildRun& run, const std::string& what)
{
    if (WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
        return;
    std::string how = WIFEXITED(run.status) ? "exit status " + std::to_string(WEXITSTATUS(run.status))
        : WIFSIGNALED(run.status)           ? std::string("signal ") + strsignal(WTERMSIG(run.status))
                                            : "status " + std::to_string(run.status);
    throw std::runtime_error(what + " ended with " + how);
}

TempFolder::TempFolder()
{
    std::string pattern = (fs::temp_directory_path() / "odelix-bench-XXXXXX").string();
    // mkdtemp writes the final name over the X's in the string.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "cannot make a temporary folder");
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    // Collects errors so that the destructor does not throw over them.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}
