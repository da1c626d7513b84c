// The maker's web site, opened with the browser that the registry names for
// web addresses.
#include "app/web_site.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>

#include "platform/api/win_api.h"
#include "platform/common/ascii_case.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

std::string BrowserCommandFrom(const std::string& registered)
{
    // Lowering keeps the length, so the position found also fits the original text. The last match
    // counts, in case a folder's name holds ".exe" too.
    const std::size_t exe = AsciiLowered(registered).rfind(".exe");
    // Five characters take in a closing quote after ".exe": "C:\B\b.exe" -- "%1" becomes
    // "C:\B\b.exe" with both quotes.
    if (exe != std::string::npos)
        return registered.substr(0, exe + 5);

    // Without "%1" the whole text is kept. "C:\run.com" "%1" is cut to three quotes, so the last
    // one goes, then the blank before it.
    std::string command = registered.substr(0, registered.find("%1"));
    // A quote around the placeholder was opened but is now left unclosed.
    std::size_t quotes = 0;
    for (char c : command)
        quotes += c == '"' ? 1 : 0;
    if (quotes % 2 == 1 && !command.empty() && command.back() == '"')
        command.pop_back();
    while (!command.empty() && IsBlank(command.back()))
        command.pop_back();
    return command;
}

void FindBrowserCommand(AppState& state)
{
    // Cleared first, so that any failure below leaves it empty, which greys the menu item and
    // makes OpenWebSite do nothing.
    state.browserCommand.clear();
    HKEY key = nullptr;
    if (RegOpenKey(HKEY_CLASSES_ROOT, "http", &key) != static_cast<LONG>(ERROR_SUCCESS))
        return;
    char buffer[128] = {};
    LONG size = sizeof buffer;
    // A command too long for the buffer makes this call fail.
    if (RegQueryValue(key, "shell\\open\\command", buffer, &size) == static_cast<LONG>(ERROR_SUCCESS)) {
        const char* const end = std::find(std::begin(buffer), std::end(buffer), '\0');
        state.browserCommand = BrowserCommandFrom(std::string(buffer, static_cast<std::size_t>(end - buffer)));
    }
    RegCloseKey(key);
}

void OpenWebSite(const AppState& state)
{
    if (state.browserCommand.empty())
        return;
    const std::string line = state.browserCommand + " " + state.siteAddress;
    WinExec(line.c_str(), SW_SHOW);
}
