// A private folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    const std::filesystem::path& Path() const { return path_; }
    // A path inside the folder, as the program's text.
    std::string operator/(const std::string& name) const;

private:
    std::filesystem::path path_;
};

using Bytes = std::vector<unsigned char>;

// The program's texts for paths are UTF-8 on every system.
std::filesystem::path FromUtf8(const std::string& path);
std::string ToUtf8(const std::filesystem::path& path);

void WriteBytes(const std::string& path, const Bytes& bytes);
Bytes ReadBytes(const std::string& path);
bool FileExists(const std::string& path);
// The names in a folder, sorted; empty when it does not exist.
std::vector<std::string> FolderEntries(const std::string& path);
