// The file names X drag sources hand over in a text/uri-list.
#include <gtest/gtest.h>

#include "platform/linux/x11/uri_list.h"

namespace {

// The list is a string_view so that it can carry a length and hold NUL bytes; what labels the case
// when it fails.
struct UriListCase {
    const char* what;
    std::string_view list;
    std::vector<std::string> names;
};

// A line that names no usable local file is dropped alone, and its neighbours still count. The two
// lists with a NUL give their length, because a plain literal would end at that NUL before the
// parser saw it: 15 bytes, the NUL and 15 more make 31, and 13 bytes with a closing NUL make 14.
const UriListCase kCases[] = {
    {"CRLF lines, the last without one", "file:///a/one.mid\r\nfile:///b/two.mid", {"/a/one.mid", "/b/two.mid"}},
    {"LF lines and empty ones", "file:///a.mid\n\n\r\nfile:///b.mid\n", {"/a.mid", "/b.mid"}},
    {"percent escapes in either case", "file:///my%20songs/%C3%A4%c3%a4.mid\r\n", {"/my songs/\xC3\xA4\xC3\xA4.mid"}},
    {"a '%' without two hex digits stays",
     "file:///100%.mid\r\nfile:///a%2.mid\r\nfile:///b%zz.mid\r\n",
     {"/100%.mid", "/a%2.mid", "/b%zz.mid"}},
    {"'#' and '?' as escaped and as written",
     "file:///a%23b%3F.mid\r\nfile:///c#d?.mid\r\n",
     {"/a#b?.mid", "/c#d?.mid"}},
    {"comment lines", "# a comment\r\nfile:///a.mid\r\n#file:///b.mid\r\n", {"/a.mid"}},
    {"hosts: empty, localhost, this one; not others",
     "file://localhost/a.mid\r\nfile://LocalHost/b.mid\r\nfile://thishost/c.mid\r\nfile://THISHOST/d.mid\r\n"
     "file://elsewhere/e.mid\r\n",
     {"/a.mid", "/b.mid", "/c.mid", "/d.mid"}},
    {"the one-slash form", "file:/a/one.mid\r\nFILE:///b.mid\r\n", {"/a/one.mid", "/b.mid"}},
    {"other schemes, bare paths and hosts without a path",
     "http://host/a.mid\r\nsmb://host/share/b.mid\r\n/c.mid\r\nfile://host\r\nfile:relative.mid\r\n",
     {}},
    {"an escaped NUL would name another file", "file:///a.mid%00.txt\r\nfile:///b.mid\r\n", {"/b.mid"}},
    {"the list ends at its first NUL", std::string_view("file:///a.mid\r\n\0file:///b.mid\r\n", 31), {"/a.mid"}},
    {"a NUL closing the last line", std::string_view("file:///a.mid\0", 14), {"/a.mid"}},
};

TEST(UriList, GivesTheLocalFilesInTheirOrder)
{
    // The second argument is this machine's own name, which the host cases match in either letter
    // case.
    for (const UriListCase& c : kCases)
        EXPECT_EQ(platform::FileNamesOfUriList(c.list, "thishost"), c.names) << c.what;
}

TEST(UriList, TakesNoOtherHostWhenThisOneHasNoName)
{
    // An empty own name mustn't turn every host into a local one: the empty host in the first line
    // is still accepted, but x is not.
    EXPECT_EQ(platform::FileNamesOfUriList("file:///a.mid\r\nfile://x/b.mid\r\n", ""),
              std::vector<std::string> {"/a.mid"});
}

} // namespace
