/*
 * Cuts a dropped list into lines, checks each as a URI, and percent-decodes the path left after
 * the host. A line that names no local file comes back as an empty optional and is skipped, so one
 * bad entry doesn't lose the rest. The results own their text, while the steps before decoding
 * only move views over the caller's buffer.
 */
#include "platform/linux/x11/uri_list.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace platform {
namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool SameLetters(std::string_view a, std::string_view b)
{
    // The unsigned char parameters matter: tolower is undefined for negative values, which bytes
    // above 127 can be as plain char.
    return std::ranges::equal(a, b,
                              [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// A '%' without two hex digits after it stays as it is, as drag sources
// that leave such names unescaped mean it.
std::optional<std::string> PercentDecoded(std::string_view text)
{
    std::string name;
    name.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool escape =
            text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0;
        if (!escape) {
            name += text[i];
            continue;
        }
        name += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
        // With the loop's own step this passes the whole escape, so decoded text is not decoded
        // again: "%2541" gives "%41", not "A".
        i += 2;
    }
    // A NUL would end the name early and name another file.
    if (name.find('\0') != std::string::npos)
        return std::nullopt;
    return name;
}

std::optional<std::string> FileName(std::string_view uri, std::string_view hostName)
{
    constexpr std::string_view kScheme = "file:";
    if (uri.size() < kScheme.size() || !SameLetters(uri.substr(0, kScheme.size()), kScheme))
        return std::nullopt;
    std::string_view path = uri.substr(kScheme.size());
    if (path.starts_with("//")) {
        path.remove_prefix(2);
        const std::size_t slash = path.find('/');
        if (slash == std::string_view::npos)
            return std::nullopt;
        const std::string_view host = path.substr(0, slash);
        if (!host.empty() && !SameLetters(host, "localhost") && !(!hostName.empty() && SameLetters(host, hostName)))
            return std::nullopt;
        path.remove_prefix(slash);
    }
    // Also reached without a host part: "file:/a" passes, "file:a" does not.
    if (!path.starts_with('/'))
        return std::nullopt;
    return PercentDecoded(path);
}

} // namespace

std::vector<std::string> FileNamesOfUriList(std::string_view list, std::string_view hostName)
{
    list = list.substr(0, list.find('\0'));
    std::vector<std::string> names;
    while (!list.empty()) {
        const std::size_t end = std::min(list.find('\n'), list.size());
        std::string_view line = list.substr(0, end);
        // A last line without a newline has end equal to the size, and removing one more than that
        // would be undefined.
        list.remove_prefix(std::min(end + 1, list.size()));
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.empty() || line.starts_with('#'))
            continue;
        if (auto name = FileName(line, hostName))
            names.push_back(std::move(*name));
    }
    return names;
}

} // namespace platform
