// A word for sh -c: the text in single quotes, each quote in it closed,
// escaped and opened again.
#pragma once

#include <string>

inline std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
