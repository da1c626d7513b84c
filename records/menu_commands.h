// The commands of the main window's pop-up menu, by id, and the marks its
// items are given.
#pragma once

#include "platform/api/win_user.h"

inline constexpr WORD kHelpCommand = 101;
inline constexpr WORD kOnTopCommand = 102;
inline constexpr WORD kWebSiteCommand = 103;
inline constexpr WORD kExitCommand = 109;
inline constexpr WORD kGermanCommand = 201;
inline constexpr WORD kEnglishCommand = 202;
inline constexpr WORD kExtractLyricsCommand = 777;

// The check mark an item is given, by command: set or cleared.
inline UINT CheckMarkWhen(bool on)
{
    return MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED);
}
