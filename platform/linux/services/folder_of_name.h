// The folder a name lies in, opened once so that the calls made in it
// reach that very folder, whatever is renamed meanwhile.
#pragma once

#include <string>

// An open folder (O_PATH) and the last part of the name; closed when it
// goes out of scope.
class FolderOfName {
public:
    // Opens the folder of path.  Its last part is followed when it is a
    // symbolic link only if the user or root made the link, as the kernel's
    // protected_symlinks does in shared sticky folders: another user's link
    // could lead into a folder of the user's that the user never named.
    // Such a link fails with ERROR_FOREIGN_LINK; any other failure sets the
    // last error from errno.
    explicit FolderOfName(const std::string& path);
    // Takes over a folder opened before; the name's last part is path's.
    FolderOfName(int descriptor, const std::string& path);
    FolderOfName(FolderOfName&& other) noexcept;
    FolderOfName& operator=(FolderOfName&&) = delete;
    FolderOfName(const FolderOfName&) = delete;
    FolderOfName& operator=(const FolderOfName&) = delete;
    ~FolderOfName();

    bool Valid() const { return descriptor_ >= 0; }
    int Descriptor() const { return descriptor_; }
    // The name's last part, for the *at calls.
    const std::string& Name() const { return name_; }
    // Gives the folder up to the caller, who closes it.
    int Release();

private:
    int descriptor_ = -1;
    std::string name_;
};
