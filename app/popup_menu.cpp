#include "app/popup_menu.h"

#include "app/main_window.h"
#include "app/web_site.h"
#include "ui/help_window.h"
#include "ui/language.h"

namespace {

constexpr UINT_PTR kSeparatorId = 0xFFFF;

Flag Toggled(Flag flag)
{
    return flag ? kFlagOff : kFlagOn;
}

void PlaceAboveOthers(HWND window, Flag notOnTop)
{
    SetWindowPos(window, notOnTop ? HWND_NOTOPMOST : HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

} // namespace

void BuildPopupMenu(AppState& state)
{
    state.languageMenu = CreateMenu();
    AppendMenu(state.languageMenu, MF_STRING | MF_CHECKED, kGermanCommand, "Deutsch");
    AppendMenu(state.languageMenu, MF_STRING, kEnglishCommand, "English");

    state.popupMenu = CreatePopupMenu();
    AppendMenu(state.popupMenu, MF_STRING, kHelpCommand, "Hilfe && Info...");
    AppendMenu(state.popupMenu, MF_STRING, kOnTopCommand, "Immer im Vordergrund");
    AppendMenu(state.popupMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(state.languageMenu), "Sprache");
    if (state.unrestrictedMode)
        AppendMenu(state.popupMenu, MF_STRING, kExtractLyricsCommand, "Lyrics extrahieren");
    AppendMenu(state.popupMenu, MF_SEPARATOR, kSeparatorId, "");
    AppendMenu(state.popupMenu, MF_STRING, kWebSiteCommand, "Zur Tunari Internet Site");
    AppendMenu(state.popupMenu, MF_SEPARATOR, kSeparatorId, "");
    AppendMenu(state.popupMenu, MF_STRING, kExitCommand, "Exit");

    if (!state.browserCommand.empty() && state.longFileNames)
        SetMenuDefaultItem(state.popupMenu, kWebSiteCommand, FALSE);
    if (state.browserCommand.empty())
        EnableMenuItem(state.popupMenu, kWebSiteCommand, MF_BYCOMMAND | MF_GRAYED);
    CheckMenuItem(state.popupMenu, kOnTopCommand, CheckMarkWhen(!state.notOnTop));
    CheckMenuItem(state.popupMenu, kExtractLyricsCommand, CheckMarkWhen(state.extractLyrics));
}

void RunCommand(AppState& state, WORD id)
{
    switch (id) {
    case kCloseButtonId:
    case kExitCommand:
        state.exitRequested = kFlagOn;
        break;
    case kHelpCommand:
        OpenHelpWindow(state);
        break;
    case kOnTopCommand:
        state.notOnTop = Toggled(state.notOnTop);
        CheckMenuItem(state.popupMenu, kOnTopCommand, CheckMarkWhen(!state.notOnTop));
        PlaceAboveOthers(state.mainWindow, state.notOnTop);
        if (state.helpWindowOpen)
            PlaceAboveOthers(state.helpWindow, state.notOnTop);
        break;
    case kWebSiteCommand:
        OpenWebSite(state);
        break;
    case kGermanCommand:
        SetLanguage(state, 0);
        break;
    case kEnglishCommand:
        SetLanguage(state, 1);
        break;
    case kExtractLyricsCommand:
        state.extractLyrics = Toggled(state.extractLyrics);
        CheckMenuItem(state.popupMenu, kExtractLyricsCommand, CheckMarkWhen(state.extractLyrics));
        break;
    default:
        break;
    }
}
