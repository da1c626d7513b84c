// How the file system spells paths.
#pragma once

#include <string_view>

#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
// Windows takes '/' as well, and "C:name" names a file on drive C.
inline constexpr std::string_view kPathSeparators = "\\/:";
#else
inline constexpr char kPathSeparator = '/';
inline constexpr std::string_view kPathSeparators = "/";
#endif

// Where the last folder of path ends: the position of its last separator,
// or npos when it names a file of the current folder.
inline std::string_view::size_type LastSeparator(std::string_view path)
{
    return path.find_last_of(kPathSeparators);
}
