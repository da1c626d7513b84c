/*
 * Turns screen DPI and text settings into the whole-number scale for windows. The parsers report
 * an unusable value as 0 instead of failing, and DisplayScale relies on that to fall through from
 * one source to the next. The functions keep no state and take their text from the caller.
 */
#include "platform/linux/window/screen_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// A whole number of at least 1 and at most `most`, the whole text; 0 otherwise.
int WholeNumber(const char* value, int most)
{
    if (!value || !*value)
        return 0;
    const std::string_view text = Trimmed(value);
    // At most three characters keeps the sum small; "004" is still read as 4, while "0004" is
    // refused.
    if (text.empty() || text.size() > 3)
        return 0;
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
    }
    return number >= 1 && number <= most ? number : 0;
}

} // namespace

int WholeScale(double dpi)
{
    // Written as a negation so that NaN is caught as well as zero and negative values.
    if (!(dpi > 0) || !std::isfinite(dpi))
        return 1;
    // 120 DPI gives floor(1.25 + 0.5) = 1 and 168 gives floor(1.75 + 0.5) = 2. The clamp comes
    // before the cast, so a huge DPI cannot overflow the int.
    const double scale = std::floor(dpi / 96.0 + 0.5);
    return static_cast<int>(std::clamp(scale, 1.0, double(kMostScreenScale)));
}

int AskedScale(const char* value)
{
    return WholeNumber(value, kMostAskedScale);
}

double XftDpi(std::string_view resources)
{
    // One resource a line, "name:\tvalue"; the last one of a name counts,
    // as xrdb leaves only one.
    double dpi = 0;
    while (!resources.empty()) {
        const std::size_t end = resources.find('\n');
        std::string_view line = resources.substr(0, end);
        resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || Trimmed(line.substr(0, colon)) != "Xft.dpi")
            continue;
        // strtod needs text that ends in a null, which a view into the resources does not promise.
        const std::string value(Trimmed(line.substr(colon + 1)));
        char* rest = nullptr;
        const double number = std::strtod(value.c_str(), &rest);
        // The whole value must be a number; a bad line leaves an earlier good one in force.
        if (!value.empty() && rest && *rest == '\0' && number > 0 && std::isfinite(number))
            dpi = number;
    }
    return dpi;
}

int GdkScale(const char* value)
{
    return WholeNumber(value, kMostScreenScale);
}

int DisplayScale(double xftDpi, const char* gdkScale)
{
    // Any Xft.dpi settles it: 96 gives 1 even when GDK_SCALE says 2.
    if (xftDpi > 0)
        return WholeScale(xftDpi);
    if (const int scale = GdkScale(gdkScale))
        return scale;
    return 1;
}

} // namespace platform
