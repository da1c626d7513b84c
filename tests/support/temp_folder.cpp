/*
 * Gives a test a private folder and byte-exact file access in it, with UTF-8 texts as paths
 * throughout. The constructor creates the folder at once and throws if it can't, so a living
 * object has a real folder. Joining a name to the folder yields a text that the read, write and
 * listing functions turn back into a path. The destructor first restores write permission
 * throughout the tree, then deletes it, and swallows errors on the way.
 */
#include "tests/support/temp_folder.h"

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace {

// Sets the whole mode to 0755 instead of adding bits, so whatever a test took away is back. A
// failure lands in error and doesn't throw, which the destructor relies on.
void MakeWritable(const std::filesystem::path& folder, std::error_code& error)
{
    using std::filesystem::perms;
    std::filesystem::permissions(
        folder, perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec,
        error);
}

} // namespace

TempFolder::TempFolder()
{
#if defined(_WIN32)
    std::random_device seed;
    std::mt19937 numbers(seed());
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        // create_directory returns false for a name already taken, and the loop then draws another
        // number, up to 100 times.
        const auto candidate =
            std::filesystem::temp_directory_path() / ("odelix-test-" + std::to_string(numbers() % 1000000000u));
        if (std::filesystem::create_directory(candidate))
            path_ = candidate;
    }
    if (path_.empty())
        throw std::runtime_error("cannot make a temporary folder");
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "odelix-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so pattern must be a writable string and
    // holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
#endif
}

std::string TempFolder::operator/(const std::string& name) const
{
    return ToUtf8(path_ / FromUtf8(name));
}

std::filesystem::path FromUtf8(const std::string& path)
{
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string ToUtf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // Folders a test made read-only must be writable again to be emptied.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // is_directory follows links, so links are excluded; otherwise a folder outside the tree
        // could have its mode changed. The mode is set before the iterator steps on, because
        // stepping is what opens the folder.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            MakeWritable(it->path(), ignored);
    }
    MakeWritable(path_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream file(FromUtf8(path), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

Bytes ReadBytes(const std::string& path)
{
    std::ifstream file(FromUtf8(path), std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    // In blocks, which a sanitizer build reads megabytes in quickly.
    Bytes bytes;
    std::array<char, 64 * 1024> block;
    // The last read is usually short and fails, yet its bytes count: 100000 bytes arrive as 65536
    // and then 34464. A count of zero ends the loop.
    while (file.read(block.data(), block.size()) || file.gcount() > 0)
        bytes.insert(bytes.end(), block.data(), block.data() + file.gcount());
    return bytes;
}

bool FileExists(const std::string& path)
{
    std::error_code ignored;
    // Looks at the link itself, so a link whose target is gone still counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(FromUtf8(path), ignored));
}

std::vector<std::string> FolderEntries(const std::string& path)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(FromUtf8(path), ignored))
        names.push_back(ToUtf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}
