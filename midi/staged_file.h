// An output file written under a temporary name beside its destination and
// moved over it only once it is complete, so that an existing file is never
// lost to a refused or failed conversion and no partial file is left behind.
// Where the system can, the file has no name at all until it is complete,
// so that not even a killed process leaves it behind; elsewhere a later run
// removes what a process that ended too soon left.
#pragma once

#include <string>

#include "platform/common/unique_handle.h"

class StagedFile {
public:
    explicit StagedFile(std::string destination) : destination_(std::move(destination)) {}
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    // Anything not committed is deleted.
    ~StagedFile() { Discard(); }

    // Creates the temporary file, with the permissions of the open file
    // like where the system has them; false with GetLastError() on failure.
    bool Create(HANDLE like);

    HANDLE Handle() const { return file_.Get(); }
    const std::string& Destination() const { return destination_; }

    // Closes the file and moves it over the destination.  Where it replaces
    // a file, its data reaches the disk first, so that a replaced file
    // cannot be lost to a crash.  A folder, or source's own file, at the
    // destination is never replaced (ERROR_ALREADY_EXISTS).  False with
    // GetLastError() on failure, the temporary file then deleted.
    bool Commit(HANDLE source = nullptr);

    void Discard();

private:
    std::string destination_;
    std::string temporary_;
    int attempt_ = 0; // the number in temporary_
    UniqueHandle file_;
};

// The folder part of path, with its closing separator; empty when path has none.
std::string FolderOf(const std::string& path);

// The process whose temporary file name is, or 0 when name is none of ours.
DWORD StagingFileOwner(const std::string& name);

// Deletes the temporary files in folder (given with its closing separator,
// as FolderOf gives it) that were left by processes that no longer run.
// Those of running processes are theirs, or another's that has come to
// have the same id, and are left alone.
void RemoveAbandonedStagingFiles(const std::string& folder);
