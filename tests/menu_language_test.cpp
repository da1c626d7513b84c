// The menu through a language switch, over whichever menu services the
// program runs on (our own, or Windows' under Wine).
#include <string>

#include <gtest/gtest.h>

#include "app/popup_menu.h"
#include "platform/api/win_api.h"
#include "records/app_state.h"
#include "ui/language.h"
#include "ui/text_table.h"

namespace {

std::string Label(HMENU menu, UINT command)
{
    // Zero-filled, so a failed lookup gives an empty label. At most 63 characters fit before the
    // terminating null.
    char text[64] = {};
    GetMenuString(menu, command, text, static_cast<int>(sizeof text), MF_BYCOMMAND);
    return text;
}

TEST(MenuLanguage, KeepsTheWebItemTheDefaultThroughEverySwitch)
{
    AppState state;
    state.browserCommand = "browser";
    state.longFileNames = kFlagOn;
    BuildPopupMenu(state);
    BuildTextTable(state);
    SetLanguage(state, 0);
    // FALSE asks for the item's command identifier, not its position.
    ASSERT_EQ(GetMenuDefaultItem(state.popupMenu, FALSE, 0), UINT {kWebSiteCommand});
    // Starting from 0, the order 1, 0, 1 makes each step a real switch and covers both directions.
    // The int in the message keeps the byte from being printed as a character.
    for (const std::uint8_t language : {std::uint8_t {1}, std::uint8_t {0}, std::uint8_t {1}}) {
        SetLanguage(state, language);
        EXPECT_EQ(GetMenuDefaultItem(state.popupMenu, FALSE, 0), UINT {kWebSiteCommand}) << int {language};
        EXPECT_EQ(Label(state.popupMenu, kWebSiteCommand),
                  language == 1 ? "Go to the Tunari Internet Site" : "Zur Tunari Internet Site");
    }
    // The menu belongs to no window that would destroy it.
    DestroyMenu(state.popupMenu);
}

} // namespace
