#include "ui/language.h"

#include "ui/text_table.h"

void SetLanguage(AppState& state, std::uint8_t newLanguage)
{
    if (state.languageApplied && newLanguage == state.language)
        return;
    const auto& table = state.textTable;
    for (std::size_t line = 0; line < state.faceLines.size(); ++line)
        state.faceLines[line] = table[line][newLanguage];
    state.siteAddress = table[static_cast<std::size_t>(TextRow::SiteUrl)][newLanguage];
    // At start-up the stored language is already in place and the window
    // does not exist yet; its first paint shows the lines.
    if (state.languageApplied) {
        state.language = newLanguage;
        InvalidateRect(state.mainWindow, nullptr, TRUE);
    }
    state.languageApplied = true;
}
