#include "midi/staged_file.h"

#include "platform/common/file_names.h"

namespace {

constexpr int kNameAttempts = 1000;

} // namespace

std::string FolderOf(const std::string& path)
{
    auto separator = LastSeparator(path);
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

bool StagedFile::Create()
{
    const std::string folder = FolderOf(destination_);
    const std::string stem = folder + ".odelix-" + std::to_string(GetCurrentProcessId()) + "-";
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = stem + std::to_string(attempt) + ".tmp";
        HANDLE file = CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            file_ = UniqueHandle(file);
            temporary_ = std::move(name);
            return true;
        }
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return false;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return false;
}

bool StagedFile::Commit(bool durable)
{
    bool ok = !durable || FlushFileBuffers(file_.Get());
    ok = file_.Close() && ok;
    ok = ok && MoveFileEx(temporary_.c_str(), destination_.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (!ok) {
        DWORD error = GetLastError();
        Discard();
        SetLastError(error);
        return false;
    }
    temporary_.clear();
    return true;
}

void StagedFile::Discard()
{
    file_.Close();
    if (!temporary_.empty()) {
        DeleteFile(temporary_.c_str());
        temporary_.clear();
    }
}
