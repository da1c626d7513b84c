#include "ui/language.h"

#include <string>

#include "records/menu_commands.h"
#include "ui/text_catalogue.h"

namespace {

// The menu's items in the order they are relabelled, each with its label's
// role in the text catalogue.
struct MenuLabel {
    WORD command; // 0: the item that opens the language submenu
    Phrase text;
};

constexpr WORD kLanguageItem = 0;
// What GetMenuDefaultItem answers for a menu without a default item.
constexpr UINT kNoDefaultItem = static_cast<UINT>(-1);
// clang-format off
constexpr MenuLabel kMenuLabels[] = {
    {kGermanCommand, Phrase::MenuGerman},
    {kEnglishCommand, Phrase::MenuEnglish},
    {kHelpCommand, Phrase::MenuHelp},
    {kOnTopCommand, Phrase::MenuOnTop},
    {kLanguageItem, Phrase::MenuLanguage},
    {kExtractLyricsCommand, Phrase::MenuExtractLyrics},
    {kWebSiteCommand, Phrase::MenuWebSite},
    {kExitCommand, Phrase::MenuExit},
};
// clang-format on

// The item that opens the language submenu, found by its submenu.
int LanguageItemPosition(const AppState& state)
{
    const int count = GetMenuItemCount(state.popupMenu);
    for (int position = 0; position < count; ++position)
        if (GetSubMenu(state.popupMenu, position) == state.languageMenu)
            return position;
    return -1;
}

// The enabled or greyed state an item has, which relabelling keeps.
UINT GreyState(const AppState& state, WORD command)
{
    return GetMenuState(state.popupMenu, command, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED);
}

bool HasItem(const AppState& state, WORD command)
{
    return GetMenuState(state.popupMenu, command, MF_BYCOMMAND) != 0xFFFFFFFF;
}

UINT CheckMarkFor(const AppState& state, WORD command, std::uint8_t newLanguage)
{
    switch (command) {
    case kGermanCommand:
        return CheckMarkWhen(newLanguage == 0);
    case kEnglishCommand:
        return CheckMarkWhen(newLanguage == 1);
    case kOnTopCommand:
        return CheckMarkWhen(!state.notOnTop);
    case kExtractLyricsCommand:
        return CheckMarkWhen(state.extractLyrics);
    default:
        return MF_UNCHECKED;
    }
}

// ModifyMenu sets an item's marks with its label: each item gets the check
// mark the new language calls for and keeps its grey state.  The
// extract-lyrics item is relabelled only where it exists.  Windows' own
// ModifyMenu also clears the default mark (the menu then showed no bold
// item after a language switch), so the default item is set again.
void RelabelMenu(const AppState& state, std::uint8_t newLanguage)
{
    const UINT defaultItem = GetMenuDefaultItem(state.popupMenu, FALSE, 0);
    for (const MenuLabel& label : kMenuLabels) {
        const std::string text(CatalogueText(label.text, newLanguage));
        if (label.command == kLanguageItem) {
            if (const int position = LanguageItemPosition(state); position >= 0)
                ModifyMenu(state.popupMenu, static_cast<UINT>(position), MF_BYPOSITION | MF_POPUP,
                           reinterpret_cast<UINT_PTR>(state.languageMenu), text.c_str());
            continue;
        }
        if (!HasItem(state, label.command))
            continue;
        const UINT flags = MF_BYCOMMAND | MF_STRING | GreyState(state, label.command) |
            CheckMarkFor(state, label.command, newLanguage);
        ModifyMenu(state.popupMenu, label.command, flags, label.command, text.c_str());
    }
    if (defaultItem != kNoDefaultItem)
        SetMenuDefaultItem(state.popupMenu, defaultItem, FALSE);
}

} // namespace

void SetLanguage(AppState& state, std::uint8_t newLanguage)
{
    if (state.languageApplied && newLanguage == state.language)
        return;
    const auto& table = state.textTable;
    for (std::size_t line = 0; line < state.faceLines.size(); ++line)
        state.faceLines[line] = table[line][newLanguage];
    state.siteAddress = table[static_cast<std::size_t>(TextRow::SiteUrl)][newLanguage];
    RelabelMenu(state, newLanguage);
    // At start-up the stored language is already in place and the window
    // does not exist yet; its first paint shows the lines.
    if (state.languageApplied) {
        state.language = newLanguage;
        InvalidateRect(state.mainWindow, nullptr, TRUE);
    }
    state.languageApplied = true;
}
