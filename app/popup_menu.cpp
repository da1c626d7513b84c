/*
 * Fills AppState's two menu handles from settings already held there, and later turns a command id
 * into a change of that state or a call to the help, web site or language code. BuildPopupMenu
 * reads unrestrictedMode, browserCommand and longFileNames, so these have to be set before it
 * runs. The check marks are copies of notOnTop and extractLyrics: code that changes one of these
 * flags must set its mark too, as RunCommand does.
 */
#include "app/popup_menu.h"

#include <string>

#include "app/web_site.h"
#include "records/window_mode_constants.h"
#include "ui/help_window.h"
#include "ui/language.h"
#include "ui/text_catalogue.h"

namespace {

constexpr UINT_PTR kSeparatorId = 0xFFFF;

Flag Toggled(Flag flag)
{
    return flag ? kFlagOff : kFlagOn;
}

// Menus are built with the German labels; the language switch relabels them.
std::string GermanLabel(Phrase phrase)
{
    return std::string(CatalogueText(phrase, kGerman));
}

// Changes the stacking order alone: the two SWP flags make the system ignore the zero position and
// size, which would otherwise move and shrink the window.
void PlaceAboveOthers(HWND window, Flag notOnTop)
{
    SetWindowPos(window, notOnTop ? HWND_NOTOPMOST : HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

} // namespace

void BuildPopupMenu(AppState& state)
{
    state.languageMenu = CreateMenu();
    AppendMenu(state.languageMenu, MF_STRING | MF_CHECKED, kGermanCommand, GermanLabel(Phrase::MenuGerman).c_str());
    AppendMenu(state.languageMenu, MF_STRING, kEnglishCommand, GermanLabel(Phrase::MenuEnglish).c_str());

    state.popupMenu = CreatePopupMenu();
    AppendMenu(state.popupMenu, MF_STRING, kHelpCommand, GermanLabel(Phrase::MenuHelp).c_str());
    AppendMenu(state.popupMenu, MF_STRING, kOnTopCommand, GermanLabel(Phrase::MenuOnTop).c_str());
    // With MF_POPUP the id argument carries the submenu's handle. The submenu then belongs to
    // popupMenu and is destroyed along with it.
    AppendMenu(state.popupMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(state.languageMenu),
               GermanLabel(Phrase::MenuLanguage).c_str());
    // Without unrestricted mode the item is missing, and the CheckMenuItem call for it below finds
    // nothing and changes nothing.
    if (state.unrestrictedMode)
        AppendMenu(state.popupMenu, MF_STRING, kExtractLyricsCommand, GermanLabel(Phrase::MenuExtractLyrics).c_str());
    AppendMenu(state.popupMenu, MF_SEPARATOR, kSeparatorId, "");
    AppendMenu(state.popupMenu, MF_STRING, kWebSiteCommand, GermanLabel(Phrase::MenuWebSite).c_str());
    AppendMenu(state.popupMenu, MF_SEPARATOR, kSeparatorId, "");
    AppendMenu(state.popupMenu, MF_STRING, kExitCommand, GermanLabel(Phrase::MenuExit).c_str());

    // FALSE means the item is looked up by command id, not by position.
    if (!state.browserCommand.empty() && state.longFileNames)
        SetMenuDefaultItem(state.popupMenu, kWebSiteCommand, FALSE);
    if (state.browserCommand.empty())
        EnableMenuItem(state.popupMenu, kWebSiteCommand, MF_BYCOMMAND | MF_GRAYED);
    // The item reads "on top" while the flag says the opposite, hence the negation: notOnTop off
    // gives a mark.
    CheckMenuItem(state.popupMenu, kOnTopCommand, CheckMarkWhen(!state.notOnTop));
    CheckMenuItem(state.popupMenu, kExtractLyricsCommand, CheckMarkWhen(state.extractLyrics));
}

void RunCommand(AppState& state, WORD id)
{
    switch (id) {
    case kCloseButtonId:
    case kExitCommand:
        // The request is only noted here. ProcessFile looks at it after showing progress and then
        // leaves its file unstarted.
        state.exitRequested = kFlagOn;
        break;
    case kHelpCommand:
        OpenHelpWindow(state);
        break;
    case kOnTopCommand:
        // The flag is switched first, since the mark and both windows are set from its new value.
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
