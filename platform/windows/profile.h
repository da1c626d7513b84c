// Where the settings go when WIN.INI cannot take them.
#pragma once

#include <string>

namespace platform {

// %APPDATA%\Odelix\win.ini, or empty when APPDATA is not set.
std::wstring PrivateProfilePath();

} // namespace platform
