// The pop-up menu of the main window and the commands it sends.
#pragma once

#include "core/app_state.h"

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

// Builds the menu with its German labels and its first marks.
void BuildPopupMenu(AppState& state);
// Carries out the command with this id (the close button's included).
void RunCommand(AppState& state, WORD id);
