#include "platform/linux/services/folder_of_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>
#include <utility>

#include "platform/api/error_text.h"
#include "platform/linux/services/last_error.h"
#include "platform/linux/services/unique_fd.h"

namespace {

using platform::UniqueFd;

bool MadeByTrustedUser(const struct stat& link)
{
    return link.st_uid == geteuid() || link.st_uid == 0;
}

// The folder whose last part is last in the folder parent: the folder
// itself, or where a link made by the user or root leads.
int OpenLastPart(int parent, const std::string& last)
{
    UniqueFd entry(openat(parent, last.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (entry.Get() < 0) {
        FailFromErrno();
        return -1;
    }
    struct stat info {};
    if (fstatat(entry.Get(), "", &info, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
        FailFromErrno();
        return -1;
    }
    if (S_ISDIR(info.st_mode))
        return entry.Release();
    if (!S_ISLNK(info.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return -1;
    }
    if (!MadeByTrustedUser(info)) {
        SetLastErrorText(ERROR_FOREIGN_LINK, "a link that another user made is not followed");
        return -1;
    }
    // The link is read through its descriptor: the one whose owner was
    // looked at, even should another take its name meanwhile.
    char target[PATH_MAX];
    const ssize_t length = readlinkat(entry.Get(), "", target, sizeof target - 1);
    if (length < 0) {
        FailFromErrno();
        return -1;
    }
    target[length] = '\0';
    const int folder = openat(parent, target, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        FailFromErrno();
    return folder;
}

} // namespace

FolderOfName::FolderOfName(const std::string& path)
{
    const auto separator = path.rfind('/');
    name_ = separator == std::string::npos ? path : path.substr(separator + 1);
    // The folder without its closing slashes, split into its last part and
    // the folder above.
    std::string_view folder =
        separator == std::string::npos ? std::string_view(".") : std::string_view(path).substr(0, separator);
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    const auto parentEnd = folder.rfind('/');
    const std::string last(parentEnd == std::string_view::npos ? folder : folder.substr(parentEnd + 1));
    if (last.empty() || last == "." || last == "..") {
        // No link to look at: the folder is one the name passes through.
        const std::string whole(folder.empty() ? std::string_view("/") : folder);
        descriptor_ = open(whole.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (descriptor_ < 0)
            FailFromErrno();
        return;
    }
    // A folder that is no link opens at once; a link, or what is no folder,
    // is looked at below.
    const std::string whole(folder);
    descriptor_ = open(whole.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor_ >= 0)
        return;
    if (errno != ENOTDIR) {
        FailFromErrno();
        return;
    }
    const std::string parent(parentEnd == std::string_view::npos ? std::string_view(".")
                                 : parentEnd == 0                ? std::string_view("/")
                                                                 : folder.substr(0, parentEnd));
    UniqueFd above(open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (above.Get() < 0) {
        FailFromErrno();
        return;
    }
    descriptor_ = OpenLastPart(above.Get(), last);
}

FolderOfName::FolderOfName(int descriptor, const std::string& path) : descriptor_(descriptor)
{
    const auto separator = path.rfind('/');
    name_ = separator == std::string::npos ? path : path.substr(separator + 1);
}

FolderOfName::FolderOfName(FolderOfName&& other) noexcept : descriptor_(other.Release()), name_(std::move(other.name_))
{
}

int FolderOfName::Release()
{
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
}

FolderOfName::~FolderOfName()
{
    if (descriptor_ >= 0)
        close(descriptor_);
}
