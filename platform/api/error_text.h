// Error codes of the platform layer's own, and the texts FormatMessage
// gives for them.
#pragma once

#include <string>

#include "platform/api/win_types.h"

// Codes with bit 29 set are the application's; bit 16 marks ours apart
// from the errno values kept whole.  No display to open the windows on
// (never on Windows, whose windows need no connection).
inline constexpr DWORD ERROR_NO_DISPLAY = 0x20010001;
// A folder to write in that is a symbolic link another user made, which is
// not followed (never on Windows).
inline constexpr DWORD ERROR_FOREIGN_LINK = 0x20010002;

#if !defined(_WIN32)

// Sets the last error to code, with the text FormatMessage gives for it.
void SetLastErrorText(DWORD code, const std::string& text);

#endif
