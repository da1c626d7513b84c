// The names in a text/uri-list, the form in which X drag sources hand over
// the files of a drop.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The local files the list names, in its order: each line a "file:" URI
// whose host is empty, "localhost" or hostName, percent-decoded. Lines end
// in CRLF or LF and the list at its first NUL; comments ("#"), other
// schemes, other hosts and names that would hold a NUL are passed over.
std::vector<std::string> FileNamesOfUriList(std::string_view list, std::string_view hostName);

} // namespace platform
