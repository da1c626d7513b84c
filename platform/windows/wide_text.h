// UTF-8 and the system's UTF-16, converted at the edge of the wide services.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Bytes that are not well-formed UTF-8 become U+FFFD.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

} // namespace platform
